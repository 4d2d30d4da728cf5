// Figures of the web build in chromium: the engine's move steps a second in
// the browser (against the native headless figure), the time from page load
// to the main menu, the browser's CPU while the main menu glows, and a pad's
// press to the move step that applies it.
//   node bench/web.mjs WEB_BUILD_DIR NATIVE_STEPS_PER_SECOND
// Run with a DISPLAY (bench/run uses the window benchmarks' Xvfb) to measure
// a real browser window; without one chromium runs headless.
import fs from 'node:fs';
import path from 'node:path';

import { installTestPad, launchBrowser, serve } from '../tests/web/driver.mjs';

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

// Cycle 1 human and cycle 2 the computer's on the empty field; walls,
// self-hits and sound off, the marker on: cycle 1 goes round in rectangles
// over its own trail, and its head is the marker pixel beside that trail.
const PAD_SETTINGS = ['1,2,0,0', '100,5,0,0,0,1,0', '63,16,16', '16,63,16', '24,40,63', '63,63,0', '10,10,18',
                      '40,40,48', '48,0,48', '63,63,63', '1,0,0,0,0,0', '0,0,0,0,0,0'].join('\r\n') + '\r\n';
const PAD_SAMPLES = 40;

// In the page: presses the test pad's D-pad left at random moments and times
// each press to the move step that shows cycle 1's head going the new way in
// the screen memory. The screen is looked at whenever the game lets the page
// run, so a figure is at most one such look late.
async function padToMoveStep(page, samples) {
  return page.evaluate(async (samples) => {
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
        window.setTestPadButton(14, true);
        setTimeout(() => window.setTestPadButton(14, false), 40);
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
  }, samples);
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
    await page.close();

    const padPage = await browser.newPage();
    await padPage.goto(`${server.url}/blank.html`);
    await padPage.evaluate((t) => localStorage.setItem('strandor/STRANDOR.CFG', t), PAD_SETTINGS);
    await installTestPad(padPage);
    await padPage.goto(`${server.url}/site/index.html?test&clock=43200`);
    await padPage.waitForFunction(() => window.Module && Module._web_screen_width && Module._web_screen_width() === 320 &&
                                  HEAPU8[Module._web_screen_pixels() + 3 * 320 + 10] === 44,
                                  { polling: 50, timeout: 60000 });
    const padA = async (wait) => {
      await new Promise((r) => setTimeout(r, wait));
      await padPage.evaluate(() => window.setTestPadButton(0, true));
      await new Promise((r) => setTimeout(r, 60));
      await padPage.evaluate(() => window.setTestPadButton(0, false));
    };
    // Start Game, then the name left empty: the pad's A is Enter.
    await padA(300);
    await padA(500);
    // The computer's trail may cut cycle 1 off: the next round goes on counting.
    const latencies = [];
    for (let round = 1; round <= 5 && latencies.length < PAD_SAMPLES; ++round) {
      const measured = await padToMoveStep(padPage, PAD_SAMPLES - latencies.length);
      latencies.push(...(measured.latencies || []));
      if (!measured.error) break;
      console.log(`web pad latency: ${measured.error} in round ${round}`);
      for (let key = 0; key < 3; ++key) await padA(1500);  // past the crash and the standings
    }
    figure('web_pad_latency_samples', latencies.length, 'presses');
    if (latencies.length) {
      figure('web_pad_latency_press_to_step_median', percentile(latencies, 0.5), 'ms');
      figure('web_pad_latency_press_to_step_p95', percentile(latencies, 0.95), 'ms');
      figure('web_pad_latency_press_to_step_max', percentile(latencies, 1), 'ms');
    }
    failed ||= latencies.length < PAD_SAMPLES;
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
