// Figures of the web build in chromium: the engine's move steps a second in
// the browser (against the native headless figure), the time from page load
// to the main menu, and the browser's CPU while the main menu glows.
//   node bench/web.mjs WEB_BUILD_DIR NATIVE_STEPS_PER_SECOND
// Run with a DISPLAY (bench/run uses the window benchmarks' Xvfb) to measure
// a real browser window; without one chromium runs headless.
import fs from 'node:fs';
import path from 'node:path';

import { launchBrowser, serve } from '../tests/web/driver.mjs';

const [buildDir, nativeFigure] = process.argv.slice(2);
const native = Number(nativeFigure);

function figure(name, value, unit) { console.log(`${name}: ${Number(value.toPrecision(6))} ${unit}`); }
function goal(what, met) { console.log(`goal ${what}: ${met ? 'met' : 'NOT MET'}`); }

// Every process of the browser: its own and all it started.
function browserProcesses(root) {
  const parents = new Map();
  for (const entry of fs.readdirSync('/proc')) {
    if (!/^\d+$/.test(entry)) continue;
    try {
      const stat = fs.readFileSync(`/proc/${entry}/stat`, 'utf8');
      parents.set(Number(entry), Number(stat.slice(stat.lastIndexOf(')') + 2).split(' ')[1]));
    } catch (e) { /* gone meanwhile */ }
  }
  const tree = new Set([root]);
  for (let grew = true; grew;) {
    grew = false;
    for (const [pid, parent] of parents)
      if (tree.has(parent) && !tree.has(pid)) { tree.add(pid); grew = true; }
  }
  return [...tree];
}

function cpuTicks(pids) {
  let ticks = 0;
  for (const pid of pids) {
    try {
      const stat = fs.readFileSync(`/proc/${pid}/stat`, 'utf8');
      const fields = stat.slice(stat.lastIndexOf(')') + 2).split(' ');
      ticks += Number(fields[11]) + Number(fields[12]);
    } catch (e) { /* ended */ }
  }
  return ticks;
}

const TICKS_PER_SECOND = 100;  // USER_HZ on Linux

async function main() {
  const server = await serve(buildDir);
  const browser = await launchBrowser({ headless: !process.env.DISPLAY, width: 1280, height: 1024 });
  let failed = false;
  try {
    // The engine alone: the native benchmark's own program, built as the page is.
    const bench = await browser.newPage();
    const printed = new Promise((done) => bench.on('console', (m) => {
      if (m.text().startsWith('headless_move_steps:')) done(m.text());
    }));
    await bench.goto(`${server.url}/blank.html`);
    await bench.addScriptTag({ url: `${server.url}/bench/web_move_steps.js` });
    const line = await printed;
    const steps = Number(line.split(/\s+/)[1]);
    figure('web_move_steps', steps, 'steps/s');
    figure('web_move_steps_share_of_native', 100 * steps / native, '%');
    goal('web_move_steps at least half the native headless figure', steps >= native / 2);
    await bench.close();

    const page = await browser.newPage();
    await page.goto(`${server.url}/site/index.html`);
    await page.waitForFunction(() => window.Module && Module._web_screen_width && Module._web_screen_width() === 320 &&
                               HEAPU8[Module._web_screen_pixels() + 3 * 320 + 10] === 44 && Module._web_presents() > 0,
                               { polling: 'raf', timeout: 60000 });
    const shownAt = await page.evaluate(() => performance.now() / 1000);
    figure('web_page_load_to_main_menu', shownAt, 's');
    figure('web_intro_game_time', await page.evaluate(() => Module._web_game_seconds()), 's');
    await new Promise((r) => setTimeout(r, 500));
    const pids = browserProcesses(browser.process().pid);
    const before = cpuTicks(pids), started = Date.now();
    await new Promise((r) => setTimeout(r, 5000));
    const share = 100 * (cpuTicks(pids) - before) / TICKS_PER_SECOND / ((Date.now() - started) / 1000);
    figure('web_cpu_main_menu', share, `% of a core (chromium, all its processes, ${process.env.DISPLAY ? 'a window on Xvfb' : 'headless'})`);
  } catch (e) {
    console.log(`web: ${e && e.stack || e}`);
    failed = true;
  } finally {
    await browser.close();
    server.close();
  }
  process.exit(failed ? 1 : 0);
}

main();
