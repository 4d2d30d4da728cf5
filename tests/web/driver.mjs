// Shared by the browser tests and the browser benchmarks: a static server for
// the built page and Debian's chromium, headless unless a display is asked for.
import fs from 'node:fs';
import http from 'node:http';
import os from 'node:os';
import path from 'node:path';

import puppeteer from 'puppeteer-core';

export const UNITS_PER_SECOND = 910000;

const TYPES = {
  '.html': 'text/html', '.js': 'text/javascript', '.wasm': 'application/wasm', '.css': 'text/css',
};

// Serves `root` on 127.0.0.1 at a free port, each file compressed from the
// .gz beside it when the browser accepts gzip, as the rooms server does.
export async function serve(root) {
  const server = http.createServer((request, response) => {
    let file = path.join(root, path.normalize(decodeURIComponent(new URL(request.url, 'http://x').pathname)));
    if (file.endsWith(path.sep)) file += 'index.html';
    // An empty page of the same origin: to preset storage, or to host a benchmark.
    if (request.url === '/blank.html') {
      response.writeHead(200, { 'Content-Type': 'text/html' });
      response.end('<!doctype html><link rel="icon" href="data:,"><title>blank</title>');
      return;
    }
    const packed = /\bgzip\b/.test(request.headers['accept-encoding'] || '') && fs.existsSync(file + '.gz');
    fs.readFile(packed ? file + '.gz' : file, (error, data) => {
      if (error) {
        response.writeHead(404);
        response.end();
        return;
      }
      response.writeHead(200, { 'Content-Type': TYPES[path.extname(file)] || 'application/octet-stream',
                                'Cache-Control': 'no-store', ...(packed ? { 'Content-Encoding': 'gzip' } : {}) });
      response.end(data);
    });
  });
  await new Promise((ready) => server.listen(0, '127.0.0.1', ready));
  return { url: `http://127.0.0.1:${server.address().port}`, close: () => server.close() };
}

// A fresh profile each time. The network here is closed: without these
// flags chromium keeps trying to reach its services.
export async function launchBrowser({ headless = true, width = 1280, height = 1040, args: more = [] } = {}) {
  const profile = fs.mkdtempSync(path.join(os.tmpdir(), 'strandor-chromium-'));
  const args = ['--disable-gpu', '--disable-quic', '--no-first-run', '--disable-background-networking',
                '--disable-component-update', '--disable-sync', `--window-size=${width},${height}`, ...more];
  if (headless) args.push('--headless');
  if (process.getuid && process.getuid() === 0) args.push('--no-sandbox');
  const browser = await puppeteer.launch({
    executablePath: process.env.CHROMIUM || '/usr/bin/chromium',
    headless: false,  // the flags above decide
    userDataDir: profile,
    args,
    defaultViewport: headless ? { width, height } : null,
  });
  const close = browser.close.bind(browser);
  browser.close = async () => {
    await close();
    fs.rmSync(profile, { recursive: true, force: true });
  };
  return browser;
}

// A pad in the standard mapping that a test or benchmark presses: the page's
// navigator.getGamepads before the game starts, told of by "gamepadconnected"
// at its first button, as a browser does. window.setTestPadButton(i,
// pressed) presses or releases button i, window.setTestPadStick(x, y) moves
// the left stick (-1..1, negative left or up).
export async function installTestPad(page) {
  await page.evaluateOnNewDocument(() => {
    const pad = { id: 'Test pad (STANDARD GAMEPAD)', index: 0, connected: true, mapping: 'standard', timestamp: 0,
                  axes: [0, 0, 0, 0], buttons: Array.from({ length: 17 }, () => ({ pressed: false, value: 0 })) };
    let shown = false;
    const show = () => {
      if (!shown) window.dispatchEvent(Object.assign(new Event('gamepadconnected'), { gamepad: pad }));
      shown = true;
    };
    Object.defineProperty(navigator, 'getGamepads', { configurable: true, value: () => [shown ? pad : null, null, null, null] });
    window.setTestPadButton = (button, pressed) => {
      pad.buttons[button] = { pressed, value: pressed ? 1 : 0 };
      pad.timestamp = performance.now();
      show();
    };
    window.setTestPadStick = (x, y) => {
      pad.axes = [x, y, 0, 0];
      pad.timestamp = performance.now();
      show();
    };
  });
}
