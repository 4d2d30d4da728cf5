// Figures of the web build in chromium: the engine's move steps a second in
// the browser (against the native headless figure), the time from page load
// to the main menu, the browser's CPU on an empty page, for each way a page
// can find a pad, while the main menu glows, on a still screen and in play
// (with the X server's beside it), each beside a floor measured in the same
// turns: a bare page that does the least such a page must. Then a pad's or a
// key's press to the move step that applies it.
//   node bench/web.mjs WEB_BUILD_DIR NATIVE_STEPS_PER_SECOND [EARLIER_SITE_DIR]
// With EARLIER_SITE_DIR (another build's site folder) its main menu and still
// screen are measured in the same turns too, to compare the two.
// Run with a DISPLAY (bench/run uses the window benchmarks' Xvfb) to measure
// a real browser window; without one chromium runs headless.
import fs from 'node:fs';
import path from 'node:path';

import { installTestPad, launchBrowser, serve } from '../tests/web/driver.mjs';

const [buildDir, nativeFigure, earlierSite] = process.argv.slice(2);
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

// The X server that shows the browser's window: Xvfb on our DISPLAY.
function xServer() {
  const display = process.env.DISPLAY;
  if (!display) return [];
  for (const entry of fs.readdirSync('/proc')) {
    if (!/^\d+$/.test(entry)) continue;
    try {
      const args = fs.readFileSync(`/proc/${entry}/cmdline`, 'utf8').split('\0');
      if (path.basename(args[0]) === 'Xvfb' && args.includes(display)) return [Number(entry)];
    } catch (e) { /* gone meanwhile */ }
  }
  return [];
}

const SAMPLE_SECONDS = 4, SAMPLES = 3, SETTLE_MS = 2000;
const median = (values) => [...values].sort((a, b) => a - b)[Math.floor(values.length / 2)];
const sleep = (ms) => new Promise((r) => setTimeout(r, ms));

// CPU of chromium and of the X server in % of a core over one window, and
// how fast game time ran against the page's clock.
async function sample(browser, page) {
  const game = () => page.evaluate(() => (window.Module && Module._web_game_seconds
    ? [performance.now() / 1000, Module._web_game_seconds(), Module._web_presents()] : [performance.now() / 1000, 0, 0]));
  const pids = browserProcesses(browser.process().pid), x = xServer();
  const before = cpuTicks(pids), xBefore = cpuTicks(x), started = Date.now(), g0 = await game();
  await sleep(SAMPLE_SECONDS * 1000);
  const g1 = await game(), seconds = (Date.now() - started) / 1000;
  return {
    chromium: 100 * (cpuTicks(pids) - before) / TICKS_PER_SECOND / seconds,
    x: 100 * (cpuTicks(x) - xBefore) / TICKS_PER_SECOND / seconds,
    rate: (g1[1] - g0[1]) / (g1[0] - g0[0]),
    presents: (g1[2] - g0[2]) / (g1[0] - g0[0]),
  };
}

// The medians of SAMPLES windows on each of `pages`, taken in turn, each
// page in front (the others hidden) from SETTLE_MS before its window: other
// work on the machine then weighs on all of them alike.
async function sharesInTurn(browser, pages, beforeEach = async () => {}) {
  const taken = pages.map(() => []);
  for (let i = 0; i < SAMPLES; ++i) {
    for (const [k, page] of pages.entries()) {
      await page.bringToFront();
      await beforeEach(page);
      await sleep(SETTLE_MS);
      taken[k].push(await sample(browser, page));
    }
  }
  return taken.map((windows) => Object.fromEntries(Object.keys(windows[0]).map((key) => [key, median(windows.map((w) => w[key]))])));
}

function reportShares(name, measured, empty) {
  const where = process.env.DISPLAY ? 'a window on Xvfb' : 'headless';
  figure(name, measured.chromium, `% of a core (chromium, all its processes, ${where}, median of ${SAMPLES} x ${SAMPLE_SECONDS} s)`);
  if (process.env.DISPLAY) figure(`${name}_x_server`, measured.x, '% of a core');
  if (empty) figure(`${name}_over_empty_page`, measured.chromium - empty.chromium, '% of a core');
}

// Cycle 1 human and cycle 2 the computer's on the empty field; walls,
// self-hits and sound off, the marker on: cycle 1 goes round in rectangles
// over its own trail, and its head is the marker pixel beside that trail.
const PAD_SETTINGS = ['1,2,0,0', '100,10,0,0,0,1,0', '63,16,16', '16,63,16', '24,40,63', '63,63,0', '10,10,18',
                      '40,40,48', '48,0,48', '63,63,63', '1,0,0,0,0,0', '0,0,0,0,0,0'].join('\r\n') + '\r\n';
const PRESS_SAMPLES = 40;

// In the page: presses the test pad's D-pad left (`by` 'pad') or the Q key
// (`by` 'key', cycle 1's left turn by place) at random moments and times each
// press to the move step that shows cycle 1's head going the new way in the
// screen memory. The screen is looked at whenever the game lets the page run,
// so a figure is at most one such look late.
async function pressToMoveStep(page, samples, by) {
  return page.evaluate(async (samples, by) => {
    const press = by === 'pad' ? (down) => window.setTestPadButton(14, down)
      : (down) => window.dispatchEvent(new KeyboardEvent(down ? 'keydown' : 'keyup', { key: 'q', code: 'KeyQ' }));
    const w = 320, base = Module._web_screen_pixels();
    const at = (x, y) => HEAPU8[base + y * w + x];
    const channel = new MessageChannel();
    const look = () => new Promise((r) => { channel.port1.onmessage = () => r(); channel.port2.postMessage(0); });
    const wrap = (v, top) => (v < 1 ? top : v > top ? 1 : v);
    const steps = [[1, 0], [-1, 0], [0, 1], [0, -1]];
    const findHead = () => {
      for (let y = 1; y <= 151; ++y)
        for (let x = 1; x <= 311; ++x)
          if (at(x, y) === 8 && steps.some(([dx, dy]) => at(wrap(x + dx, 311), wrap(y + dy, 151)) === 1)) return [x, y];
      return null;
    };
    // Where the head went since the last look: [dx, dy] of the way it goes
    // now, [0, 0] when it has not moved, null when it is gone. A look can
    // come a few move steps late; a press turns the cycle once at most.
    let head = null;
    const moved = (going) => {
      if (at(head[0], head[1]) === 8) return [0, 0];
      for (let distance = 1; distance <= 4; ++distance)
        for (let dx = -distance; dx <= distance; ++dx)
          for (const dy of new Set([distance - Math.abs(dx), Math.abs(dx) - distance])) {
            if (at(wrap(head[0] + dx, 311), wrap(head[1] + dy, 151)) !== 8) continue;
            head = [wrap(head[0] + dx, 311), wrap(head[1] + dy, 151)];
            if (!going) return [Math.sign(dx), Math.sign(dy)];
            const across = going[0] ? [0, Math.sign(dy)] : [Math.sign(dx), 0];
            return across[0] || across[1] ? across : going;
          }
      return null;
    };
    // Play has begun once a candidate head has moved twice the same way.
    let direction = null;
    for (const giveUp = performance.now() + 30000; !direction;) {
      if (performance.now() > giveUp) return { error: 'cycle 1 never rode' };
      await look();
      head = findHead();
      if (!head) continue;
      const taken = [];
      while (taken.length < 2) {
        await look();
        const step = moved(taken.at(-1));
        if (!step) break;
        if (step[0] || step[1]) taken.push(step);
      }
      if (taken.length === 2 && taken[0].join() === taken[1].join()) direction = taken[1];
    }
    let pressedAt = null, nextPress = performance.now() + 300;
    let rectangle = null, lastMove = performance.now();
    const latencies = [];
    for (const giveUp = performance.now() + 60000; latencies.length < samples && performance.now() < giveUp;) {
      await look();
      const now = performance.now();
      if (pressedAt === null && now >= nextPress) {
        pressedAt = now;
        press(true);
        setTimeout(() => press(false), 40);
      }
      const step = moved(direction);
      if (!step) return { error: 'cycle 1 crashed', latencies };
      if (!step[0] && !step[1]) {
        if (now - lastMove > 1000) return { error: 'cycle 1 stopped', latencies };
        continue;
      }
      lastMove = now;
      const turned = step[0] !== direction[0] || step[1] !== direction[1];
      direction = step;
      if (turned && pressedAt !== null) {
        latencies.push(now - pressedAt);
        pressedAt = null;
        // Sides a, b, a, b: a rectangle back to where it began, so cycle 1
        // stays where it is; the random lengths vary each press's moment.
        const side = (latencies.length - 1) % 4;
        if (side === 0) rectangle = [150 + Math.random() * 200, 150 + Math.random() * 200];
        nextPress = now + rectangle[side % 2];
      }
    }
    return { latencies };
  }, samples, by);
}

// Output rows of the canvas that the main menu's glow (palette entry 199)
// changes, as bands [first, count], and the canvas's size.
async function mainMenuGlowBands(page) {
  return page.evaluate(() => {
    const base = Module._web_screen_pixels(), canvas = Module.canvas;
    const glows = (y) => y >= 0 && y < 200 && HEAPU8.subarray(base + y * 320, base + y * 320 + 320).includes(199);
    const bands = [];
    for (let y = 0; y < canvas.height; ++y) {
      const from = (y + 0.5) * 200 / canvas.height - 0.5;
      if (!glows(Math.floor(from)) && !glows(Math.ceil(from))) continue;
      if (bands.length && bands.at(-1)[0] + bands.at(-1)[1] === y) ++bands.at(-1)[1];
      else bands.push([y, 1]);
    }
    return { width: canvas.width, height: canvas.height, style: [canvas.style.width, canvas.style.height], bands };
  });
}

// The ways a page can find a pad that shows up, each in an empty page: the
// browser's event, one look at the pads, or a look every second.
const PAD_WAYS = {
  listener: () => window.addEventListener('gamepadconnected', () => {}),
  one_look: () => navigator.getGamepads(),
  look_each_second: () => setInterval(() => navigator.getGamepads(), 1000),
};

// In an empty page, the least that a page showing the game must do: find a
// pad as the game's page does, and (given `canvas`) put the rows that change
// on a canvas like the game's on every frame: the bands given, or `rows` rows
// a frame in `count` bands that move down the canvas.
function barePage(canvas) {
  window.addEventListener('gamepadconnected', () => {});
  if (!canvas) return;
  const { width, height, style, bands, rows, count } = canvas;
  const element = document.createElement('canvas');
  element.width = width;
  element.height = height;
  [element.style.width, element.style.height] = style;
  document.body.appendChild(element);
  const ctx = element.getContext('2d', { alpha: false });
  const image = new ImageData(width, height);
  let frame = 0;
  (function draw() {
    ++frame;
    const drawn = bands || Array.from({ length: count }, (_, i) => [(frame * 7 + i * 97) % Math.max(1, height - rows / count), Math.max(1, Math.round(rows / count))]);
    for (const [y, n] of drawn) {
      image.data.fill(frame & 255, 4 * y * width, 4 * (y + n) * width);
      ctx.putImageData(image, 0, 0, 0, y, width, n);
    }
    requestAnimationFrame(draw);
  })();
}

async function openBarePage(browser, server, canvas) {
  const page = await browser.newPage();
  await page.goto(`${server.url}/blank.html`);
  if (canvas !== undefined) await page.evaluate(barePage, canvas);
  return page;
}

async function openPadWayPage(browser, server, way) {
  const page = await browser.newPage();
  await page.goto(`${server.url}/blank.html`);
  await page.evaluate(PAD_WAYS[way]);
  return page;
}

// Counts the rows the page puts on its canvas, and the bands they come in.
const countRowsPut = (page) => page.evaluateOnNewDocument(() => {
  window.rowsPut = { rows: 0, bands: 0 };
  const put = CanvasRenderingContext2D.prototype.putImageData;
  CanvasRenderingContext2D.prototype.putImageData = function (...args) {
    ++rowsPut.bands;
    rowsPut.rows += args.length > 6 ? args[6] : this.canvas.height;
    return put.apply(this, args);
  };
});

// Cycles 1 and 2 the computer's on the empty field, walls and self-hits off,
// many rounds: play goes on for long.
const PLAY_SETTINGS = ['2,2,0,0', '100,99,1,0,0,1,0', '63,16,16', '16,63,16', '24,40,63', '63,63,0', '10,10,18',
                       '40,40,48', '48,0,48', '63,63,63', '1,0,0,0,0,0', '0,0,0,0,0,0'].join('\r\n') + '\r\n';

async function openPlay(browser, server) {
  const page = await browser.newPage();
  await page.goto(`${server.url}/blank.html`);
  await page.evaluate((t) => localStorage.setItem('strandor/STRANDOR.CFG', t), PLAY_SETTINGS);
  await countRowsPut(page);
  await page.goto(`${server.url}/site/index.html`);
  await page.waitForFunction(() => window.Module && Module.strandor && Module.strandor.lastGuide() &&
                             Module.strandor.lastGuide().moment === 'main-menu', { polling: 50, timeout: 60000 });
  await page.keyboard.press('Enter');
  await page.waitForFunction(() => Module.strandor.lastGuide().moment === 'round', { polling: 50, timeout: 20000 });
  return page;
}

// Between samples play goes on as a player would make it: a round held
// while the page was behind another is let go, a round that ended goes on.
async function keepPlaying(page) {
  for (let i = 0; i < 20 && await page.evaluate(() => Module.strandor.lastGuide().moment) !== 'round'; ++i) {
    const now = await page.evaluate(() => Module.strandor.lastGuide().moment);
    if (now === 'go-on' || now === 'paused') await page.keyboard.press(now === 'paused' ? 'Space' : 'Enter');
    await sleep(300);
  }
}

async function rowsPutPerFrame(page) {
  const from = await page.evaluate(() => ({ ...rowsPut, at: performance.now() }));
  await sleep(2000);
  const to = await page.evaluate(() => ({ ...rowsPut, at: performance.now() }));
  const frames = (to.at - from.at) / 1000 * 60;
  return { rows: (to.rows - from.rows) / frames, count: Math.max(1, Math.round((to.bands - from.bands) / frames)) };
}

// A match of cycle 1 (human) against the computer on a fresh page, and
// PRESS_SAMPLES presses timed to their move steps. Only the pad's page has
// the test pad: with a pad connected the page reads it more often.
async function pressLatencies(browser, server, by) {
  const page = await browser.newPage();
  await page.goto(`${server.url}/blank.html`);
  await page.evaluate((t) => localStorage.setItem('strandor/STRANDOR.CFG', t), PAD_SETTINGS);
  if (by === 'pad') await installTestPad(page);
  await page.goto(`${server.url}/site/index.html?test&clock=43200`);
  await page.waitForFunction(() => window.Module && Module._web_screen_width && Module._web_screen_width() === 320 &&
                             HEAPU8[Module._web_screen_pixels() + 3 * 320 + 10] === 44,
                             { polling: 50, timeout: 60000 });
  // Enter: the pad's A or the key.
  const enter = async (wait) => {
    await new Promise((r) => setTimeout(r, wait));
    if (by === 'key') return page.keyboard.press('Enter');
    await page.evaluate(() => window.setTestPadButton(0, true));
    await new Promise((r) => setTimeout(r, 60));
    await page.evaluate(() => window.setTestPadButton(0, false));
  };
  // Start Game, then the name left empty.
  await enter(300);
  await enter(500);
  // The computer's trail may cut cycle 1 off: the next round goes on counting.
  const latencies = [];
  for (let round = 1; round <= 10 && latencies.length < PRESS_SAMPLES; ++round) {
    const measured = await pressToMoveStep(page, PRESS_SAMPLES - latencies.length, by);
    latencies.push(...(measured.latencies || []));
    if (!measured.error) break;
    console.log(`web ${by} latency: ${measured.error} in round ${round}`);
    for (let key = 0; key < 3; ++key) await enter(1500);  // past the crash and the standings
  }
  await page.close();
  return latencies;
}

function percentile(values, p) {
  const sorted = [...values].sort((a, b) => a - b);
  return sorted[Math.min(sorted.length - 1, Math.ceil(p * sorted.length) - 1)];
}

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
    if (native > 0) {
      figure('web_move_steps_share_of_native', 100 * steps / native, '%');
      goal('web_move_steps at least half the native headless figure', steps >= native / 2);
    } else {
      console.log('web_move_steps_share_of_native: not measured, no native figure was given');
      failed = true;
    }
    await bench.close();

    // Chromium's own floor, an empty page, and what chromium itself spends on
    // the least that pages like the game's must do, measured in turn with them.
    const empty = await openBarePage(browser, server);
    const wayPages = await Promise.all(Object.keys(PAD_WAYS).map((way) => openPadWayPage(browser, server, way)));
    const [padEmpty, ...ways] = await sharesInTurn(browser, [empty, ...wayPages]);
    reportShares('web_cpu_empty_page', padEmpty);
    for (const [i, way] of Object.keys(PAD_WAYS).entries()) reportShares(`web_cpu_pad_finding_${way}`, ways[i], padEmpty);
    const costs = ways.map((w) => w.chromium - padEmpty.chromium);
    // Each way finds a pad within a second of its first button; the page keeps the listener.
    const spread = Math.max(...costs) - Math.min(...costs);
    figure('web_cpu_pad_finding_spread', spread, '% of a core (between the dearest way and the cheapest)');
    console.log(spread < 1 ? 'web: every way of finding a pad costs about the same; the page keeps the listener, and the floors count it'
      : `web: the cheapest way of finding a pad is ${Object.keys(PAD_WAYS)[costs.indexOf(Math.min(...costs))]}`);
    await Promise.all(wayPages.map((p) => p.close()));

    const page = await browser.newPage();
    await page.goto(`${server.url}/site/index.html`);
    await page.waitForFunction(() => window.Module && Module._web_screen_width && Module._web_screen_width() === 320 &&
                               HEAPU8[Module._web_screen_pixels() + 3 * 320 + 10] === 44 && Module._web_presents() > 0,
                               { polling: 'raf', timeout: 60000 });
    const shownAt = await page.evaluate(() => performance.now() / 1000);
    figure('web_page_load_to_main_menu', shownAt, 's');
    figure('web_intro_game_time', await page.evaluate(() => Module._web_game_seconds()), 's');
    const bareMenuPage = await openBarePage(browser, server, await mainMenuGlowBands(page));
    // An earlier build beside it, on its main menu and then its still screen.
    let earlier = null;
    if (earlierSite) {
      earlier = { server: await serve(path.dirname(path.resolve(earlierSite))), page: await browser.newPage() };
      await earlier.page.goto(`${earlier.server.url}/${path.basename(earlierSite)}/index.html`);
      await earlier.page.waitForFunction(() => window.Module && Module._web_game_seconds && Module._web_game_seconds() > 8,
                                         { polling: 100, timeout: 60000 });
    }
    const menuPages = [empty, page, bareMenuPage, ...(earlier ? [earlier.page] : [])];
    const [emptyShares, menu, bareMenu, earlierMenu] = await sharesInTurn(browser, menuPages);
    reportShares('web_cpu_empty_page_again', emptyShares);
    reportShares('web_cpu_main_menu', menu, emptyShares);
    figure('web_presents_main_menu', menu.presents, 'presents/s');
    figure('web_game_time_rate_main_menu', menu.rate, 'game s per s');
    reportShares('web_cpu_bare_page_like_main_menu', bareMenu);
    figure('web_cpu_main_menu_over_bare_page', menu.chromium - bareMenu.chromium, '% of a core');
    if (earlier) {
      reportShares('web_cpu_main_menu_earlier_build', earlierMenu, emptyShares);
      figure('web_cpu_main_menu_earlier_build_over_bare_page', earlierMenu.chromium - bareMenu.chromium, '% of a core');
    }
    await bareMenuPage.close();

    // Change Setup: a menu that only polls the keys. The keys start the sound,
    // which then has nothing to play.
    for (const p of [page, ...(earlier ? [earlier.page] : [])]) {
      await p.bringToFront();
      await p.keyboard.press('ArrowDown');
      await sleep(300);
      await p.keyboard.press('Enter');
    }
    // The floor: an empty page that finds pads as the game's page does.
    const floorPage = await openBarePage(browser, server, null);
    const [still, floor, earlierStill] = await sharesInTurn(browser, [page, floorPage, ...(earlier ? [earlier.page] : [])]);
    reportShares('web_cpu_still_screen', still, emptyShares);
    figure('web_presents_still_screen', still.presents, 'presents/s');
    figure('web_game_time_rate_still_screen', still.rate, 'game s per s (the page rests, game time held)');
    reportShares('web_cpu_floor_empty_page_finding_pads', floor);
    figure('web_cpu_still_screen_over_floor', still.chromium - floor.chromium, '% of a core');
    if (earlier) {
      reportShares('web_cpu_still_screen_earlier_build', earlierStill, emptyShares);
      figure('web_cpu_still_screen_earlier_build_over_floor', earlierStill.chromium - floor.chromium, '% of a core');
      await earlier.page.close();
      earlier.server.close();
    }
    await page.close();

    // Play: two computer cycles ride; the bare page puts as many rows a frame.
    const play = await openPlay(browser, server);
    await sleep(1000);
    const put = await rowsPutPerFrame(play);
    figure('web_rows_put_per_frame_play', put.rows, `rows in ${put.count} bands`);
    const barePlayPage = await openBarePage(browser, server, { ...(await mainMenuGlowBands(play)), bands: null, ...put });
    const [played, barePlay] = await sharesInTurn(browser, [play, barePlayPage], (p) => (p === play ? keepPlaying(play) : null));
    reportShares('web_cpu_play', played, emptyShares);
    figure('web_game_time_rate_play', played.rate, 'game s per s');
    reportShares('web_cpu_bare_page_like_play', barePlay);
    figure('web_cpu_play_over_bare_page', played.chromium - barePlay.chromium, '% of a core');
    await Promise.all([empty.close(), floorPage.close(), play.close(), barePlayPage.close()]);

    goal('web_game_time_rate_main_menu within 1 % of real time', Math.abs(menu.rate - 1) < 0.01);
    goal('web_game_time_rate_play within 1 % of real time', Math.abs(played.rate - 1) < 0.01);
    goal('web_presents_still_screen: nothing drawn on a still screen', still.presents === 0);
    goal('web_cpu_still_screen within 1 % of a core of an empty page that finds pads', still.chromium - floor.chromium < 1);
    goal('web_cpu_main_menu within 5 % of a core of the bare page', menu.chromium - bareMenu.chromium < 5);
    goal('web_cpu_play within 5 % of a core of the bare page', played.chromium - barePlay.chromium < 5);

    // One refresh plus one move step at speed 100, as the window's goal.
    const latencyGoalMs = 1000 / 60 + 10;
    for (const by of ['pad', 'key']) {
      const latencies = await pressLatencies(browser, server, by);
      figure(`web_${by}_latency_samples`, latencies.length, 'presses');
      if (latencies.length) {
        figure(`web_${by}_latency_press_to_step_median`, percentile(latencies, 0.5), 'ms');
        figure(`web_${by}_latency_press_to_step_p95`, percentile(latencies, 0.95), 'ms');
        figure(`web_${by}_latency_press_to_step_max`, percentile(latencies, 1), 'ms');
        goal(`web_${by}_latency press to move step within one refresh plus one move step (95th percentile)`,
             percentile(latencies, 0.95) <= latencyGoalMs);
      }
      failed ||= latencies.length < PRESS_SAMPLES;
    }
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
