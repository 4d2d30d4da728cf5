// The browser tests: the web build in Debian's chromium, headless, driven
// through the DevTools protocol, against the headless twin (web_twin) playing
// the same script.
//   node browser.mjs SITE_DIR WEB_TWIN [test ...]
import { execFileSync, spawn } from 'node:child_process';
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';

import { installTestPad, launchBrowser, serve, UNITS_PER_SECOND } from './driver.mjs';

const [site, twinProgram, ...only] = process.argv.slice(2).map((a, i) => (i < 2 ? path.resolve(a) : a));
// The rooms server beside the twin in the native build, unless named.
const roomsProgram = process.env.STRANDOR_ROOMS || path.resolve(path.dirname(twinProgram), '../../strandor-rooms');
const shipped = fs.readFileSync(path.join(site, 'STRANDOR.CFG'));
const at = (seconds) => Math.round(seconds * UNITS_PER_SECOND);

// ---- the twin ---------------------------------------------------------------

function runTwin(query, settings) {
  const folder = fs.mkdtempSync(path.join(os.tmpdir(), 'strandor-twin-'));
  try {
    fs.writeFileSync(path.join(folder, 'STRANDOR.CFG'), settings);
    const out = execFileSync(twinProgram, [query], { cwd: folder, maxBuffer: 1 << 28 });
    const stops = out.toString().split('\n').filter(Boolean).map((line) => JSON.parse(line));
    return { stops, saved: fs.readFileSync(path.join(folder, 'STRANDOR.CFG')) };
  } finally {
    fs.rmSync(folder, { recursive: true, force: true });
  }
}

// The game time at which the intro hands over to the menus: the scripts'
// times count from there.
const HAND_OVER = Number(execFileSync(twinProgram, ['--hand-over']).toString());
const after = (seconds) => HAND_OVER / UNITS_PER_SECOND + seconds;

// ---- key scripts ------------------------------------------------------------

const KEY = { enter: [13], esc: [27], down: [0, 80], up: [0, 72], right: [0, 77], a: [65], lowerA: [97],
              q: [113], w: [119] };

// [[seconds, name], ...] -> "T:c.c,T:c"
function keyScript(keys) {
  return keys.map(([s, name]) => `${at(s)}:${KEY[name].join('.')}`).join(',');
}

function repeat(name, count, from, step) {
  return Array.from({ length: count }, (_, i) => [from + i * step, name]);
}

// ---- reading the page ---------------------------------------------------------

async function pageScreen(page) {
  return page.evaluate(() => {
    const hex = (bytes) => Array.from(bytes, (b) => b.toString(16).padStart(2, '0')).join('');
    const w = Module._web_screen_width(), h = Module._web_screen_height();
    const pixels = HEAPU8.subarray(Module._web_screen_pixels(), Module._web_screen_pixels() + w * h);
    const palette = HEAPU8.subarray(Module._web_screen_palette(), Module._web_screen_palette() + 768);
    return { width: w, height: h, palette: hex(palette), pixels: hex(pixels) };
  });
}

// The canvas scaled back: the colour at the centre of each game pixel.
async function canvasScaledBack(page, width, height) {
  return page.evaluate((gw, gh) => {
    const canvas = Module.canvas;
    const data = canvas.getContext('2d').getImageData(0, 0, canvas.width, canvas.height).data;
    const out = new Uint8Array(gw * gh * 3);
    for (let y = 0; y < gh; ++y) {
      const sy = Math.floor((y + 0.5) * canvas.height / gh);
      for (let x = 0; x < gw; ++x) {
        const sx = Math.floor((x + 0.5) * canvas.width / gw);
        const i = 4 * (sy * canvas.width + sx), o = 3 * (y * gw + x);
        out[o] = data[i]; out[o + 1] = data[i + 1]; out[o + 2] = data[i + 2];
      }
    }
    return Array.from(out, (b) => b.toString(16).padStart(2, '0')).join('');
  }, width, height);
}

async function animationFrames(page, count) {
  await page.evaluate((n) => new Promise((done) => {
    const next = () => (n-- > 0 ? requestAnimationFrame(next) : done());
    next();
  }), count);
}

function expectedColours(screen) {
  const palette = Buffer.from(screen.palette, 'hex'), pixels = Buffer.from(screen.pixels, 'hex');
  const out = Buffer.alloc(pixels.length * 3);
  for (let i = 0; i < pixels.length; ++i)
    for (let c = 0; c < 3; ++c) {
      const v = palette[3 * pixels[i] + c];
      out[3 * i + c] = (v << 2) | (v >> 4);
    }
  return out.toString('hex');
}

function firstDifference(a, b, width, bytesPerPixel) {
  for (let i = 0; i < Math.min(a.length, b.length); i += 2)
    if (a.substr(i, 2) !== b.substr(i, 2)) {
      const p = Math.floor(i / 2 / bytesPerPixel);
      return `first difference at pixel (${p % width}, ${Math.floor(p / width)})`;
    }
  return a.length === b.length ? 'none' : 'different sizes';
}

function pixel(screen, x, y) { return parseInt(screen.pixels.substr(2 * (y * screen.width + x), 2), 16); }

// Centres of game pixels show their own colour only where the smooth stage
// stretches by 2 or more: the 640-wide title takes exactly 2 at 1280 x 960.
// The viewport grows by what the header and footer take, however they wrap.
async function sizeCanvas(page, width, height) {
  await page.waitForSelector('#stage');
  const stage = await page.$eval('#stage', (e) => [e.clientWidth, e.clientHeight]);
  const viewport = page.viewport();
  await page.setViewport({ width: viewport.width + width - stage[0], height: viewport.height + height - stage[1] });
  await page.waitForFunction((w, h) => window.Module && Module.canvas.width === w && Module.canvas.height === h,
                             { polling: 20, timeout: 10000 }, width, height);
}

// Holds at each stop of the script, compares the page with the twin's stop,
// then lets `atStop` act (keys, pads) before the game goes on.
async function compareStops(page, twinStops, check, atStop = async () => {}) {
  await sizeCanvas(page, 1280, 960);
  for (const expected of twinStops) {
    await page.waitForFunction((t) => window.Module && Module._web_test_stopped_at &&
                               Module._web_test_stopped_at() === t, { polling: 20, timeout: 60000 }, expected.stop);
    const got = await pageScreen(page);
    const where = `at ${(expected.stop / UNITS_PER_SECOND).toFixed(3)} s`;
    check(got.width === expected.width && got.height === expected.height,
          `${where}: page screen ${got.width}x${got.height}, twin ${expected.width}x${expected.height}`);
    check(got.palette === expected.palette, `${where}: palette differs from the twin's`);
    check(got.pixels === expected.pixels,
          `${where}: framebuffer differs from the twin's, ${firstDifference(got.pixels, expected.pixels, got.width, 1)}`);
    await animationFrames(page, 4);
    const shown = await canvasScaledBack(page, expected.width, expected.height);
    const want = expectedColours(expected);
    check(shown === want, `${where}: canvas scaled back differs, ${firstDifference(shown, want, expected.width, 3)}`);
    await atStop(expected.stop);
    await page.evaluate(() => Module._web_test_go_on());
  }
}

async function waitForMainMenu(page) {
  await page.waitForFunction((shown) => window.Module && Module._web_screen_width && Module._web_screen_width() === 320 &&
                             HEAPU8[Module._web_screen_pixels() + 3 * 320 + 10] === 44 &&
                             Module._web_game_seconds() > shown, { polling: 50, timeout: 60000 }, after(0.25));
}

async function pressKeys(page, keys, gap = 60) {
  for (const key of keys) {
    await page.keyboard.press(key);
    await new Promise((r) => setTimeout(r, gap));
  }
}

async function storedSettings(page) {
  const text = await page.evaluate(() => localStorage.getItem('strandor/STRANDOR.CFG'));
  return text === null ? null : Buffer.from(text, 'latin1');
}

// `settings` as bytes, or as the text storage holds.
async function setStoredSettings(page, settings) {
  const text = typeof settings === 'string' ? settings : settings.toString('latin1');
  await page.evaluate((t) => localStorage.setItem('strandor/STRANDOR.CFG', t), text);
}

// Through the page's "Upload settings"; returns what the page says then.
async function uploadSettings(page, name, bytes) {
  const folder = fs.mkdtempSync(path.join(os.tmpdir(), 'strandor-upload-'));
  try {
    const file = path.join(folder, name);
    fs.writeFileSync(file, bytes);
    await page.$eval('#hint', (e) => { e.textContent = ''; });
    await (await page.$('#upload')).uploadFile(file);
    await page.waitForFunction(() => document.getElementById('hint').textContent !== '', { polling: 20, timeout: 10000 });
    return page.$eval('#hint', (e) => ({ text: e.textContent, failed: e.classList.contains('failed') }));
  } finally {
    fs.rmSync(folder, { recursive: true, force: true });
  }
}

// Settings the game reads, other than the shipped ones, longer by some blank lines.
const otherSettings = Buffer.concat([Buffer.from(shipped.toString('latin1').replace(/^1,2,2,0/, '2,2,0,0'), 'latin1'),
                                     Buffer.from('\r\n'.repeat(2000))]);
const someReplay = fs.readFileSync(new URL('../replays/two_players.replay', import.meta.url));

// ---- the tests ------------------------------------------------------------------

const TESTS = [];
const test = (name, fn) => TESTS.push({ name, fn });

// The intro's hand-over (the palette plan on a cleared screen), the main
// menu, the setup menu and a round of a fixed seed, as the twin has them.
const PIXEL_SCRIPT = 'clock=43200&keys=' + keyScript([
  [after(0.763), 'down'], [after(0.863), 'enter'],                     // Change Setup
  ...repeat('down', 15, after(1.763), 0.02), [after(2.163), 'enter'],  // Quit Main Menu
  [after(2.463), 'up'], [after(2.563), 'enter'],                       // Start Game
  [after(2.963), 'a'], [after(3.063), 'enter'],                        // cycle 1's name
]) + '&stops=' + [at(after(-2)), HAND_OVER, at(after(0.563)), at(after(1.563)), at(after(3.663)),
                  at(after(7.463))].join(',');

test('page_screen_equals_the_twins', async ({ open, check }) => {
  const twin = runTwin(PIXEL_SCRIPT, shipped).stops;
  check(twin.length === 6, `the twin stopped ${twin.length} times`);
  const [intro, handOver, mainMenu, setup, roundStart, play] = twin;
  check(intro.width === 640 && pixel(intro, 320, 240) !== 0, 'the twin is in the title picture 2 s before the hand-over');
  check(handOver.width === 320 && !/[^0]/.test(handOver.pixels), 'the twin has just handed over from the intro');
  check(pixel(mainMenu, 10, 3) === 44, 'the twin shows the main menu');
  check(pixel(setup, 0, 0) === 215, 'the twin shows the setup menu');
  check(roundStart.pixels !== mainMenu.pixels && play.pixels !== roundStart.pixels, 'the twin plays a round');
  const page = await open('?test&' + PIXEL_SCRIPT);
  await compareStops(page, twin, check);
});

test('a_match_of_two_computer_cycles_moves_at_100_pixels_a_second', async ({ open, check }) => {
  const page = await open('', { settings: Buffer.from(shipped.toString('latin1').replace(/^1,2,2,0/, '2,2,0,0'), 'latin1'),
                                query: '?test&clock=5000' });  // a seed whose round lasts
  await waitForMainMenu(page);
  await pressKeys(page, ['Enter']);
  // Trails of cycles 1 and 2 are palette indices 1 and 2.
  const sample = () => page.evaluate(() => {
    const w = Module._web_screen_width(), h = Module._web_screen_height();
    const pixels = HEAPU8.subarray(Module._web_screen_pixels(), Module._web_screen_pixels() + w * h);
    let one = 0, two = 0;
    for (const p of pixels) { one += p === 1; two += p === 2; }
    return { t: performance.now() / 1000, game: Module._web_game_seconds(), one, two };
  });
  // Play has begun once cycle 1's colour spreads.
  const before = await sample();
  await page.waitForFunction((count) => {
    const w = Module._web_screen_width(), h = Module._web_screen_height();
    return HEAPU8.subarray(Module._web_screen_pixels(), Module._web_screen_pixels() + w * h)
      .filter((p) => p === 1).length > count + 5;
  }, { polling: 50, timeout: 30000 }, before.one);
  const first = await sample();
  await new Promise((r) => setTimeout(r, 3200));
  const last = await sample();
  const seconds = last.t - first.t;
  check(seconds >= 3, `measured over ${seconds.toFixed(2)} s`);
  for (const [name, grown] of [['cycle 1', last.one - first.one], ['cycle 2', last.two - first.two]]) {
    const rate = grown / seconds;
    console.log(`  ${name}: ${rate.toFixed(1)} pixels a second over ${seconds.toFixed(2)} s`);
    check(Math.abs(rate - 100) <= 2, `${name}'s trail grows ${rate.toFixed(1)} pixels a second, not 100 within 2 %`);
  }
});

// Speed delay up by 10, one round more, then "Save Config".
const SAVE_KEYS = [...Array(4).fill('down'), 'right', 'down', 'right', ...Array(8).fill('down'), 'enter'];

test('save_config_keeps_the_native_file_and_a_reload_shows_it', async ({ open, check }) => {
  const keyNames = { down: 'ArrowDown', right: 'ArrowRight', enter: 'Enter' };
  const page = await open('');
  await waitForMainMenu(page);
  await pressKeys(page, ['ArrowDown', 'Enter']);
  await new Promise((r) => setTimeout(r, 300));
  await pressKeys(page, SAVE_KEYS.map((k) => keyNames[k]));
  await new Promise((r) => setTimeout(r, 500));
  const saved = await storedSettings(page);
  const native = runTwin('clock=43200&keys=' + keyScript([[after(0.763), 'down'], [after(0.863), 'enter'],
    ...SAVE_KEYS.map((name, i) => [after(1.463 + 0.05 * i), name])]), shipped).saved;
  check(saved !== null && saved.equals(native), `stored file ${JSON.stringify(saved && saved.toString())} ` +
        `is not the native save ${JSON.stringify(native.toString())}`);
  check(!native.equals(shipped), 'the save changed the settings');

  // After a reload the setup menu shows the saved values, as the twin does
  // from the saved file (and not as it does from the shipped one).
  const script = 'clock=43200&keys=' + keyScript([[after(0.763), 'down'], [after(0.863), 'enter']]) +
    '&stops=' + at(after(1.563));
  const fromSaved = runTwin(script, native).stops;
  const fromShipped = runTwin(script, shipped).stops;
  check(fromSaved[0].pixels !== fromShipped[0].pixels, 'the saved values show in the setup menu');
  await page.goto(new URL('?test&' + script, page.url()).href);
  await compareStops(page, fromSaved, check);
});

test('a_damaged_stored_file_shows_the_report_as_it_is_there_and_a_way_back', async ({ open, check }) => {
  // The page keeps a file's bytes as characters 0..255; storage edited by
  // hand may hold a character beyond, which stands for its UTF-8 bytes.
  const cases = [
    ['1,2,x,0\r\n', 'Bad number "x" in line 1 of STRANDOR.CFG'],
    ['1,2,€,0\r\n', 'Bad number "€" in line 1 of STRANDOR.CFG'],
    [Buffer.from('1,2,€,0\r\n').toString('latin1'), 'Bad number "€" in line 1 of STRANDOR.CFG'],  // an uploaded UTF-8 file
    ['1,2,\xe9\x01\\x41,0\r\n', 'Bad number "é\\x01\\x41" in line 1 of STRANDOR.CFG'],
  ];
  let page;
  for (const [stored, says] of cases) {
    page = await open('', { settings: stored });
    await page.waitForSelector('#report:not([hidden])', { timeout: 30000 });
    const text = await page.$eval('#report-text', (e) => e.textContent);
    check(text.startsWith(says + '\nin load_settings ('), `the report for ${JSON.stringify(stored)} reads ${JSON.stringify(text)}`);
    check(await page.$eval('#restore', (e) => !e.hidden), 'the page offers to restore the shipped file');
    await page.close();
  }
  // Once the game has ended, an upload is still checked and kept.
  page = await open('', { settings: cases[0][0] });
  await page.waitForSelector('#report:not([hidden])', { timeout: 30000 });
  let said = await uploadSettings(page, 'bug.replay', someReplay);
  check(said.failed && said.text.includes('it is a replay'), `a replay after the report: ${JSON.stringify(said)}`);
  said = await uploadSettings(page, 'STRANDOR.CFG', otherSettings);
  check(!said.failed && said.text === 'Settings file uploaded: start again to use it.', `after the report: ${JSON.stringify(said)}`);
  check(otherSettings.equals(await storedSettings(page)), 'the uploaded file is not stored');
  await Promise.all([page.waitForNavigation(), page.click('#restore')]);
  await waitForMainMenu(page);
  const stored = await storedSettings(page);
  check(stored !== null && stored.equals(shipped), 'the shipped file is stored again');
});

test('upload_settings_keeps_only_what_the_game_reads_and_says_when_storage_refuses', async ({ open, check }) => {
  const page = await open('');
  await waitForMainMenu(page);
  const kept = async (want, what) => {
    const stored = await storedSettings(page);
    const file = Buffer.from(await page.evaluate(() => Array.from(Module.strandor.settingsFile())));
    check(stored !== null && stored.equals(want) && file.equals(want), `${what}: storage or the game's file is not the one kept`);
  };
  // The first 47 numbers of a large file would read; the game reads only 256 KiB of one.
  const refusals = [
    ['large.cfg', Buffer.concat([shipped, Buffer.alloc(6 << 20, ' ')]), 'it is 6.0 MiB, and the game reads at most 256 KiB of a settings file'],
    ['bug.replay', someReplay, 'it is a replay, not a settings file'],
    ['euro.cfg', Buffer.from('1,2,€,0\r\n'), 'the game cannot read it: Bad number "€" in line 1 of STRANDOR.CFG'],
    ['short.cfg', Buffer.from('1,2,2,0\r\n'), 'the game cannot read it: Input past end of file'],
  ];
  for (const [name, bytes, why] of refusals) {
    const said = await uploadSettings(page, name, bytes);
    check(said.failed && said.text === `"${name}" was not uploaded: ${why}.`, `${name}: the page says ${JSON.stringify(said)}`);
    await kept(shipped, name);
  }

  // Storage filled to its quota by others: the file is not kept, and the page says so.
  const filled = await page.evaluate(() => {
    let n = 0;
    for (const size of [1 << 20, 1 << 16, 1 << 10, 64])
      for (let i = 0; i < 64; ++i) {
        try {
          localStorage.setItem('filler' + n, 'x'.repeat(size));
          ++n;
        } catch (e) {
          break;
        }
      }
    return n;
  });
  let said = await uploadSettings(page, 'STRANDOR.CFG', otherSettings);
  check(said.failed && said.text === `"STRANDOR.CFG" was not uploaded: the browser's storage for this page is full.`,
        `a full storage (${filled} fillers): the page says ${JSON.stringify(said)}`);
  await kept(shipped, 'a full storage');
  // The sound that a key starts does not hide the failure.
  await pressKeys(page, ['ArrowDown', 'ArrowUp']);
  await pause(300);
  const after = await page.$eval('#hint', (e) => ({ text: e.textContent, failed: e.classList.contains('failed') }));
  check(after.failed && after.text === said.text, `after a key the page says ${JSON.stringify(after)}`);

  await page.evaluate(() => {
    for (const key of Object.keys(localStorage)) if (key.startsWith('filler')) localStorage.removeItem(key);
  });
  said = await uploadSettings(page, 'STRANDOR.CFG', otherSettings);
  check(!said.failed && said.text.startsWith('Settings file uploaded: choose "Load Config"'), `then: ${JSON.stringify(said)}`);
  await kept(otherSettings, 'an upload with room');
});

test('a_hidden_tab_stops_game_time_until_it_shows_again', async ({ open, check }) => {
  const page = await open('');
  await waitForMainMenu(page);
  const setHidden = (hidden) => page.evaluate((h) => {
    Object.defineProperty(document, 'hidden', { configurable: true, get: () => h });
    document.dispatchEvent(new Event('visibilitychange'));
  }, hidden);
  const gameSeconds = () => page.evaluate(() => Module._web_game_seconds());
  await setHidden(true);
  await new Promise((r) => setTimeout(r, 100));
  const hiddenAt = await gameSeconds();
  await new Promise((r) => setTimeout(r, 1500));
  const stillAt = await gameSeconds();
  check(stillAt - hiddenAt < 0.02, `game time moved ${(stillAt - hiddenAt).toFixed(3)} s while hidden`);
  await setHidden(false);
  await new Promise((r) => setTimeout(r, 1000));
  const resumed = (await gameSeconds()) - stillAt;
  check(resumed > 0.85 && resumed < 1.05, `game time moved ${resumed.toFixed(3)} s in the second after showing again`);
});

test('quit_to_dos_ends_the_game_on_the_page', async ({ open, check }) => {
  const page = await open('');
  await waitForMainMenu(page);
  await pressKeys(page, ['ArrowDown', 'ArrowDown', 'ArrowDown', 'Enter']);
  await page.waitForSelector('#report:not([hidden])', { timeout: 10000 });
  const text = await page.$eval('#report-text', (e) => e.textContent);
  check(text === 'The game has ended.', `the page says ${JSON.stringify(text)}`);
  check(await page.$eval('#restore', (e) => e.hidden), 'no settings to restore after a plain quit');
});

test('keys_the_game_uses_stay_away_from_the_browser', async ({ open, check }) => {
  const page = await open('');
  await waitForMainMenu(page);
  // Heard after the page's own listener: did it keep the browser's action away?
  await page.evaluate(() => {
    window.prevented = {};
    window.addEventListener('keydown', (e) => { window.prevented[e.key] = e.defaultPrevented; });
  });
  await pressKeys(page, ['ArrowDown', 'ArrowUp', 'Space', 'Backspace', 'Tab', 'q', 'F1', 'F11']);
  const prevented = await page.evaluate(() => window.prevented);
  for (const key of ['ArrowDown', 'ArrowUp', ' ', 'Backspace', 'Tab', 'q', 'F11'])
    check(prevented[key] === true, `${JSON.stringify(key)} reached the browser`);
  check(prevented.F1 === false, 'F1, which the game ignores, is left to the browser');
  await page.waitForFunction(() => document.fullscreenElement === document.getElementById('stage'), { timeout: 5000 })
    .catch(() => check(false, 'F11 did not make the game fullscreen'));
});

// ---- keys by place, pads and the pause --------------------------------------------

// A key press as a layout other than the US one makes it: `key` is what the
// layout types, `code` the place. Sent as the browser's own input.
async function pressAtPlace(page, key, code) {
  const cdp = await page.createCDPSession();
  const text = key.length === 1 ? key : '';
  await cdp.send('Input.dispatchKeyEvent', { type: 'keyDown', key, code, text, unmodifiedText: text });
  await cdp.send('Input.dispatchKeyEvent', { type: 'keyUp', key, code });
  await cdp.detach();
}

function countOf(screen, index) {
  let n = 0;
  for (let i = 0; i < screen.pixels.length; i += 2) n += parseInt(screen.pixels.substr(i, 2), 16) === index;
  return n;
}

// Times of the two scripts below: Start Game from the main menu, one name,
// then play; the round is in play from about 4 s after the name.
const NAME_AT = after(1.163), NAME_ENTERED = after(1.463), IN_PLAY = NAME_ENTERED + 4.4;

test('a_french_layout_steers_cycle_1_by_place_and_types_its_own_letters_at_the_name_prompt', async ({ open, check }) => {
  // The French A stands where the US Q is, the French Q where the US A is.
  const presses = [
    [NAME_AT, 'a', 'KeyQ', 'lowerA'],  // at the prompt the layout's letters
    [NAME_AT + 0.1, 'q', 'KeyA', 'q'],
    [IN_PLAY, 'a', 'KeyQ', 'q'],       // in a round: cycle 1's left turn by place
    [IN_PLAY + 0.1, 'q', 'KeyA', null],  // not cycle 1's place, and its "q" is not delivered
  ];
  const stops = [NAME_AT, NAME_AT + 0.1, NAME_AT + 0.2, IN_PLAY, IN_PLAY + 0.1, IN_PLAY + 0.8];
  const enters = [[after(0.763), 'enter'], [NAME_ENTERED, 'enter']];
  const script = (keys) => 'clock=43200&keys=' + keyScript([...enters, ...keys]) + '&stops=' + stops.map(at).join(',');
  const usKeys = presses.filter((p) => p[3]).map(([t, , , name]) => [t, name]);
  const twin = runTwin(script(usKeys), shipped).stops;
  const last = (keys) => runTwin(script(keys), shipped).stops.at(-1).pixels;
  check(twin.length === stops.length, `the twin stopped ${twin.length} times`);
  // The script can tell: a delivered "q" or a missing turn would show.
  check(last([...usKeys, [IN_PLAY + 0.1, 'q']]) !== twin.at(-1).pixels, 'a "q" in the round would change the picture');
  check(last(usKeys.filter(([t]) => t !== IN_PLAY)) !== twin.at(-1).pixels, 'the turn changes the picture');
  check(countOf(twin.at(-1), 1) > countOf(twin[3], 1) + 50, 'cycle 1 rides during the last stops');

  const page = await open('?test&' + script([]));
  await compareStops(page, twin, check, async (stop) => {
    for (const [t, key, code] of presses) if (at(t) === stop) await pressAtPlace(page, key, code);
  });
});

const PAD = { a: 0, b: 1, back: 8, start: 9, rightShoulder: 5, up: 12, down: 13, left: 14, right: 15 };
const STICK = { stickLeft: [-1, 0], stickUp: [0, -1], stickDown: [0, 1] };

// Pressed for a few animation frames (the page reads pads on every one), then
// released; a stick pushed all the way, then let go.
async function padPress(page, control) {
  const set = (pressed) => (STICK[control]
    ? page.evaluate((xy) => window.setTestPadStick(...xy), pressed ? STICK[control] : [0, 0])
    : page.evaluate((b, p) => window.setTestPadButton(b, p), PAD[control], pressed));
  await set(true);
  await animationFrames(page, 3);
  await set(false);
  await animationFrames(page, 3);
}

test('a_pad_moves_the_menu_cursor_accepts_a_name_steers_its_cycle_and_pauses', async ({ open, check }) => {
  const presses = [
    [after(0.763), 'down', 'down'], [after(0.863), 'stickDown', 'down'],  // the cursor
    [after(0.963), 'up', 'up'], [after(1.063), 'stickUp', 'up'],
    [after(1.163), 'a', 'enter'],                                         // Start Game
    [NAME_AT + 0.3, 'a', 'enter'],                                        // the empty name: JohnDoe
    [NAME_AT + 0.3 + 4.4, 'left', 'q'],                                   // cycle 1 turns left
    [NAME_AT + 0.3 + 4.65, 'stickLeft', 'q'],                             // left again
    [NAME_AT + 0.3 + 4.9, 'rightShoulder', 'w'],                          // and right
  ];
  const stops = [...presses.map(([t]) => t), NAME_AT + 0.3 + 5.4];
  const script = (keys) => 'clock=43200&keys=' + keyScript(keys) + '&stops=' + stops.map(at).join(',');
  const keys = presses.map(([t, , name]) => [t, name]);
  const twin = runTwin(script(keys), shipped).stops;
  check(twin.length === stops.length, `the twin stopped ${twin.length} times`);
  check(twin[1].pixels !== twin[0].pixels && twin[2].pixels !== twin[1].pixels, 'the cursor moved on the twin');
  const turns = presses.filter(([, , name]) => name === 'q' || name === 'w').map(([t]) => t);
  for (const t of turns)
    check(runTwin(script(keys.filter(([k]) => k !== t)), shipped).stops.at(-1).pixels !== twin.at(-1).pixels,
          `the turn at ${t.toFixed(3)} s changes the picture`);
  // After the last turn Start holds the round and Back lets it go on: an Esc
  // for the game, had it been delivered.
  const pausedAt = turns.at(-1);
  check(runTwin(script([...keys, [pausedAt, 'esc']]), shipped).stops.at(-1).pixels !== twin.at(-1).pixels,
        'an Esc would change the picture');

  const page = await open('?test&' + script([]), { prepare: installTestPad });
  await compareStops(page, twin, check, async (stop) => {
    for (const [t, button] of presses) if (at(t) === stop) await padPress(page, button);
    if (stop !== at(pausedAt)) return;
    await padPress(page, 'start');
    await animationFrames(page, 3);
    const held = await overlaySeen(page);
    check(held.other === 0 && held.plain < 0.01 * held.lit && held.white > 100 && held.dimmed > 1000,
          `Start: no pause shows (${JSON.stringify(held)})`);
    await padPress(page, 'back');
    await animationFrames(page, 3);
    const resumed = await overlaySeen(page);
    check(resumed.plain === resumed.lit && resumed.white === 0, `Back: the pause stays (${JSON.stringify(resumed)})`);
  });
});

// Classifies the canvas against the screen as the game holds it: each game
// pixel shown as it is, dimmed (halved), on the darker band (quartered) or white.
async function overlaySeen(page) {
  return page.evaluate(() => {
    const w = Module._web_screen_width(), h = Module._web_screen_height();
    const pixels = HEAPU8.subarray(Module._web_screen_pixels(), Module._web_screen_pixels() + w * h);
    const palette = HEAPU8.subarray(Module._web_screen_palette(), Module._web_screen_palette() + 768);
    const canvas = Module.canvas;
    const data = canvas.getContext('2d').getImageData(0, 0, canvas.width, canvas.height).data;
    const seen = { plain: 0, dimmed: 0, band: 0, white: 0, other: 0, lit: 0 };
    for (let y = 0; y < h; ++y) {
      const sy = Math.floor((y + 0.5) * canvas.height / h);
      for (let x = 0; x < w; ++x) {
        const sx = Math.floor((x + 0.5) * canvas.width / w);
        const i = 4 * (sy * canvas.width + sx), p = pixels[y * w + x];
        const want = [0, 1, 2].map((c) => { const v = palette[3 * p + c]; return (v << 2) | (v >> 4); });
        const got = [data[i], data[i + 1], data[i + 2]];
        const is = (f) => got.every((g, c) => g === f(want[c]));
        if (want.some((v) => v)) ++seen.lit;
        if (want.some((v) => v) && is((v) => v)) ++seen.plain;
        else if (is((v) => v >> 1)) ++seen.dimmed;
        else if (is((v) => v >> 2)) ++seen.band;
        else if (got.every((g) => g === 255)) ++seen.white;
        else ++seen.other;
      }
    }
    return seen;
  });
}

// Heard by the test: the page's audio held and let go (audioCalls), and what
// the page hands to the speaker, by an AudioWorklet's port or a script
// processor's callback (rendered: when, and its loudest sample; loudest: of
// all; speaker: which way). With window.pauseAtTone set, the first buffer
// that sounds presses Pause then and there (pausedAtTone: when).
const tapAudio = (page) => page.evaluateOnNewDocument(() => {
  Object.assign(window, { audioCalls: [], loudest: 0, rendered: [], pauseAtTone: false, pausedAtTone: null, speaker: null });
  for (const name of ['suspend', 'resume']) {
    const original = AudioContext.prototype[name];
    AudioContext.prototype[name] = function () { window.audioCalls.push(name); return original.call(this); };
  }
  const heard = (samples) => {
    let loudest = 0;
    for (const v of samples) loudest = Math.max(loudest, Math.abs(v));
    window.loudest = Math.max(window.loudest, loudest);
    window.rendered.push({ at: performance.now(), loudest });
    if (window.pauseAtTone && loudest > 0.1) {
      window.pauseAtTone = false;
      window.pausedAtTone = performance.now();
      window.dispatchEvent(new KeyboardEvent('keydown', { key: 'Pause', code: 'Pause' }));
    }
  };
  if (window.AudioWorkletNode) {
    const Node = window.AudioWorkletNode;
    window.AudioWorkletNode = class extends Node {
      constructor(...args) {
        super(...args);
        window.speaker = 'worklet';
        const post = this.port.postMessage.bind(this.port);
        this.port.postMessage = (data, transfer) => {
          if (data instanceof Float32Array) heard(data);
          post(data, transfer);
        };
      }
    };
  }
  const create = AudioContext.prototype.createScriptProcessor;
  const handler = Object.getOwnPropertyDescriptor(ScriptProcessorNode.prototype, 'onaudioprocess');
  AudioContext.prototype.createScriptProcessor = function (...args) {
    const node = create.apply(this, args);
    window.speaker = 'script processor';
    Object.defineProperty(node, 'onaudioprocess', {
      set(render) {
        handler.set.call(node, (e) => {
          render(e);
          heard(e.outputBuffer.getChannelData(0));
        });
      },
    });
    return node;
  };
});

test('a_round_is_held_by_leaving_the_page_or_pause_and_a_key_resumes_it', async ({ open, check }) => {
  const page = await open('', { settings: Buffer.from(shipped.toString('latin1').replace(/^1,2,2,0/, '2,2,0,0'), 'latin1'),
                                query: '?test&clock=5000', prepare: tapAudio });
  await waitForMainMenu(page);
  const gameSeconds = () => page.evaluate(() => Module._web_game_seconds());
  const pause = (ms) => new Promise((r) => setTimeout(r, ms));
  // Outside a round leaving the page holds nothing.
  await page.evaluate(() => window.dispatchEvent(new FocusEvent('blur')));
  const menuAt = await gameSeconds();
  await pause(300);
  check(await gameSeconds() - menuAt > 0.2, 'the main menu goes on after the page lost the focus');
  // Trails of cycles 1 and 2 are palette indices 1 and 2; play has begun
  // once they grow from one look to the next, three times over.
  const trails = () => page.evaluate(() => {
    const w = Module._web_screen_width(), h = Module._web_screen_height();
    return HEAPU8.subarray(Module._web_screen_pixels(), Module._web_screen_pixels() + w * h).filter((p) => p === 1 || p === 2).length;
  });
  await pressKeys(page, ['Enter']);
  const deadline = Date.now() + 30000;
  for (let grown = 0, last = await trails(); grown < 3;) {
    if (Date.now() > deadline) throw new Error('the round did not begin');
    await pause(100);
    const now = await trails();
    grown = now > last ? grown + 1 : 0;
    last = now;
  }

  // `hold` holds the round (and may say when, by the page's clock); `resume`
  // presses the key that lets it go on.
  const heldBy = async (what, hold, resume) => {
    const said = await hold();
    const heldSince = typeof said === 'number' ? said : await page.evaluate(() => performance.now());
    await pause(200);
    const heldAt = await gameSeconds(), screen = await pageScreen(page);
    await pause(1000);
    check(await gameSeconds() === heldAt, `${what}: game time moved while held`);
    check((await pageScreen(page)).pixels === screen.pixels, `${what}: the screen changed while held`);
    await animationFrames(page, 3);
    const seen = await overlaySeen(page);
    // Only a white pixel under the white letters may look as it is.
    check(seen.other === 0 && seen.plain < 0.01 * seen.lit && seen.dimmed > 1000 && seen.white > 100 && seen.band > 1000,
          `${what}: the canvas is not the dimmed picture with "PAUSED" (${JSON.stringify(seen)})`);
    check(await page.evaluate(() => audioCalls.at(-1)) === 'suspend', `${what}: the sound goes on while held`);
    // A buffer already asked for may still come; then the speaker gets nothing.
    const late = await page.evaluate((t) => rendered.filter((r) => r.at > t + 100).length, heldSince);
    check(late === 0, `${what}: the page's sound went on while held (${late} buffers from 0.1 s on)`);
    const before = await trails();
    await resume();
    await pause(500);
    check(await gameSeconds() - heldAt > 0.3, `${what}: the key did not resume`);
    check(await trails() > before + 20, `${what}: the cycles did not ride on after the key`);
    const after = await overlaySeen(page);
    check(after.plain > 0.95 * after.lit, `${what}: the overlay stays after the key (${JSON.stringify(after)})`);
    check(await page.evaluate(() => audioCalls.at(-1)) === 'resume', `${what}: the sound stays held`);
  };

  // Another tab: the page is hidden and loses the focus. Coming back alone
  // does not resume; Esc does, and is not delivered (no mass kill).
  const other = await page.browser().newPage();
  await heldBy('another tab', async () => {
    await other.bringToFront();
    await pause(300);
    await page.bringToFront();
  }, () => pressKeys(page, ['Escape']));
  await heldBy('the focus lost', () => page.evaluate(() => window.dispatchEvent(new FocusEvent('blur'))),
               () => pressKeys(page, ['q']));
  await heldBy('the Pause key', () => pressKeys(page, ['Pause']), () => pressKeys(page, ['Space']));
  // The sound runs then: nothing else would silence it.
  await heldBy('the Pause key while a tone sounds', async () => {
    await page.evaluate(() => { window.pauseAtTone = true; });
    await page.waitForFunction(() => window.pausedAtTone !== null, { polling: 20, timeout: 20000 });
    return page.evaluate(() => window.pausedAtTone);
  }, () => pressKeys(page, ['Space']));
});

// ---- the page at rest ----------------------------------------------------------

const pause = (ms) => new Promise((r) => setTimeout(r, ms));

test('a_still_screen_rests_the_page_and_asks_for_no_frames', async ({ open, check }) => {
  const prepare = (page) => page.evaluateOnNewDocument(() => {
    window.asked = { frames: 0, timers: 0 };
    const frame = window.requestAnimationFrame, timer = window.setTimeout;
    window.requestAnimationFrame = function (f) { ++asked.frames; return frame.call(this, f); };
    window.setTimeout = function (...args) { ++asked.timers; return timer.apply(this, args); };
  });
  const page = await open('', { prepare });
  await waitForMainMenu(page);
  const counted = () => page.evaluate(() => ({ ...asked, presents: Module._web_presents(), at: performance.now(),
                                                game: Module._web_game_seconds() }));
  // The glowing main menu draws on every frame.
  let from = await counted();
  await pause(1000);
  let to = await counted();
  const drawn = (to.presents - from.presents) / ((to.at - from.at) / 1000);
  check(drawn > 50, `the main menu drew ${drawn.toFixed(1)} times a second`);
  // The setup menu only polls the keys; the sound the keys started rests.
  await pressKeys(page, ['ArrowDown', 'Enter']);
  await pause(1500);
  from = await counted();
  await pause(2000);
  to = await counted();
  const seconds = (to.at - from.at) / 1000, wakes = (to.timers - from.timers) / seconds;
  check(to.frames === from.frames, `${to.frames - from.frames} animation frames asked for on a still screen`);
  check(to.presents === from.presents, 'the canvas was drawn on a still screen');
  check(wakes < 3, `the page woke ${wakes.toFixed(1)} times a second on a still screen`);
  check(to.game - from.game < 0.05, `game time moved ${(to.game - from.game).toFixed(3)} s while the page rested`);
  // A key still gets through at once.
  await pressKeys(page, ['ArrowDown']);
  check((await counted()).presents > to.presents, 'the cursor moved by the key was not drawn');
});

test('the_sound_rests_while_nothing_sounds_and_a_tone_wakes_it', async ({ open, check }) => {
  const page = await open('', { settings: Buffer.from(shipped.toString('latin1').replace(/^1,2,2,0/, '2,2,0,0'), 'latin1'),
                                query: '?test&clock=5000', prepare: tapAudio });
  await waitForMainMenu(page);
  // The keys start the sound; the main menu has none to play.
  await pressKeys(page, ['ArrowDown', 'ArrowUp']);
  await pause(2000);
  let heard = await page.evaluate(() => ({ calls: audioCalls.slice(), loudest }));
  check(heard.calls.at(-1) === 'suspend', `the sound runs with nothing to play (${heard.calls.join(' ')})`);
  check(heard.loudest === 0, `the main menu sounded (${heard.loudest})`);
  // Start Game: the countdown's tones.
  const rested = heard.calls.length;
  await pressKeys(page, ['Enter']);
  await pause(3000);
  heard = await page.evaluate(() => ({ calls: audioCalls.slice(), loudest }));
  check(heard.calls.slice(rested).includes('resume'), `no tone woke the sound (${heard.calls.join(' ')})`);
  check(heard.loudest > 0.2, `the countdown was not heard (loudest sample ${heard.loudest})`);
});

// ---- the same engine natively and in the browser --------------------------------

// The batch of tests/web/sessions.cpp, natively beside the twin and for the
// browser beside the page's folder: a line of checkpoints per session, a
// line of what the sessions went through, then a line per kind and radius
// of arcs whose pixels hang on the last bit of an angle.
const SESSIONS = 300;
const sessionsProgram = path.join(path.dirname(twinProgram), 'web_sessions');
const sessionsFolder = path.join(site, '..', 'tests');

// "covered: sessions 300, rounds 1100, fields 1,2,...,12, ..." -> { sessions: '300', ... }
function coverage(lines) {
  const line = lines.find((l) => l.startsWith('covered: ')) || '';
  return Object.fromEntries(line.slice(9).split(', ').map((part) => {
    const space = part.lastIndexOf(' ');
    return [part.slice(0, space), part.slice(space + 1)];
  }));
}

// Where two batches first part: the session and its checkpoint.
function firstParting(native, browser) {
  for (let i = 0; i < Math.max(native.length, browser.length); ++i) {
    if (native[i] === browser[i]) continue;
    if (native[i] === undefined || browser[i] === undefined)
      return `the browser printed ${browser.length} lines, natively ${native.length}`;
    const session = native[i].match(/^(session \d+): (.*)$/), theirs = browser[i].match(/^(session \d+): (.*)$/);
    if (!session || !theirs) return `browser "${browser[i]}", natively "${native[i]}"`;
    const mine = session[2].split('; '), other = theirs[2].split('; ');
    const at = mine.findIndex((part, k) => part !== other[k]);
    const where = mine[at].startsWith('C') ? `round ${mine[at].split(' ')[0].slice(1)}` : 'the end';
    return `${session[1]}, checkpoint ${at + 1} (${where}): browser "${other[at]}", natively "${mine[at]}"`;
  }
  return 'none';
}

test('sessions_and_arcs_show_the_same_pixels_in_the_browser_as_natively', async ({ open, check }) => {
  const nativeStart = Date.now();
  const native = execFileSync(sessionsProgram, [String(SESSIONS)], { maxBuffer: 1 << 26 }).toString().trim().split('\n');
  const nativeSeconds = (Date.now() - nativeStart) / 1000;
  const seen = coverage(native);
  // A batch that no longer reaches what differs between the maths libraries proves nothing.
  check(seen.fields === '1,2,3,4,5,6,7,8,9,10,11,12', `the batch played fields ${seen.fields}`);
  for (const what of ['crashes', 'mass kills', 'human cycles', 'computer cycles', 'names', 'setup tours',
                      'colour tours', 'track tours', 'saves', 'loads', 'info pages', 'round standings',
                      'final standings', 'abandoned'])
    check(Number(seen[what]) > 0, `the batch had no ${what}`);
  check(Number(seen.crashes) >= 1000, `only ${seen.crashes} explosions in the batch`);
  check(seen.quits === String(SESSIONS) && seen.stuck === '0' && seen['time limits'] === '0',
        `not every session ended by Quit to DOS: ${JSON.stringify(seen)}`);

  const batch = await serve(sessionsFolder);
  try {
    const page = await open('blank.html');
    const lines = [];
    const done = new Promise((resolve) => page.on('console', (m) => {
      lines.push(m.text());
      if (m.text() === 'web_sessions: done') resolve();
    }));
    await page.goto(`${batch.url}/blank.html`);
    const browserStart = Date.now();
    await page.evaluate((count) => { window.Module = { arguments: [count] }; }, String(SESSIONS));
    await page.addScriptTag({ url: `${batch.url}/web_sessions.js` });
    await Promise.race([done, new Promise((_, fail) => setTimeout(() => fail(new Error(
      `the browser's batch did not finish within 120 s (${lines.length} lines)`)), 120000))]);
    const browserSeconds = (Date.now() - browserStart) / 1000;
    console.log(`  ${SESSIONS} sessions, ${seen.rounds} rounds, ${seen.crashes} explosions: ` +
                `${browserSeconds.toFixed(1)} s in the browser, ${nativeSeconds.toFixed(1)} s natively`);
    const parting = firstParting(native, lines);
    check(parting === 'none', `first difference: ${parting}`);
  } finally {
    batch.close();
  }
});

// ---- the sound's way to the speaker --------------------------------------------

test('the_sound_plays_in_an_audio_worklet_and_in_a_script_processor_where_the_page_is_not_secure',
     async ({ open, check, messages }) => {
  // "strandor.test" reaches the same server on loopback, but is no secure context.
  for (const [origin, want] of [['', 'worklet'], ['insecure', 'script processor']]) {
    const page = await open('', { origin, settings: Buffer.from(shipped.toString('latin1').replace(/^1,2,2,0/, '2,2,0,0'), 'latin1'),
                                  query: '?test&clock=5000', prepare: tapAudio });
    await waitForMainMenu(page);
    check(await page.evaluate(() => window.isSecureContext) === !origin, `${want}: the page's context is not as planned`);
    await pressKeys(page, ['Enter']);
    await pause(3000);
    const heard = await page.evaluate(() => ({ speaker, loudest }));
    check(heard.speaker === want, `${want}: the sound went through ${heard.speaker}`);
    check(heard.loudest > 0.2, `${want}: the countdown was not heard (loudest sample ${heard.loudest})`);
    await page.close();
  }
  const warned = messages().filter((m) => /ScriptProcessor/i.test(m.text) && !m.insecure);
  check(warned.length === 0, `the secure page warns: ${warned.map((m) => m.text).join(' | ')}`);
});

// ---- the site as served ---------------------------------------------------------

// strandor-rooms on a free port of loopback with the page as its site, as
// ./web.sh serve runs it; `address` resolves to its http://127.0.0.1:PORT.
function startRooms() {
  const served = spawn(roomsProgram, ['--listen', '127.0.0.1:0', '--site', site], { stdio: ['ignore', 'pipe', 'inherit'] });
  const address = new Promise((resolve, reject) => {
    served.stdout.on('data', (d) => { const m = /listening on ([^ \n]+)/.exec(String(d)); if (m) resolve('http://' + m[1]); });
    served.on('exit', () => reject(new Error('strandor-rooms ended')));
    setTimeout(() => reject(new Error('strandor-rooms said no address')), 10000);
  });
  address.catch(() => {});
  return { address, kill: () => served.kill() };
}

test('the_site_is_served_compressed_by_the_rooms_server_and_the_test_server', async ({ open, check, server }) => {
  const zlib = await import('node:zlib');
  const files = fs.readdirSync(site).filter((f) => !f.endsWith('.gz'));
  for (const file of files) {
    const packed = path.join(site, file + '.gz');
    check(fs.existsSync(packed) && zlib.gunzipSync(fs.readFileSync(packed)).equals(fs.readFileSync(path.join(site, file))),
          `${file}.gz is missing or not the file`);
  }
  const served = startRooms();
  try {
    const address = await served.address;
    for (const base of [address.replace(/\/$/, ''), server.url]) {
      for (const [file, type] of [['strandor.wasm', 'application/wasm'], ['strandor.js', 'text/javascript'], ['', 'text/html']]) {
        const packed = await fetch(`${base}/${file}`, { headers: { 'Accept-Encoding': 'gzip' } });
        const body = Buffer.from(await packed.arrayBuffer());
        check(packed.headers.get('content-encoding') === 'gzip' && packed.headers.get('content-type').startsWith(type),
              `${base}/${file}: ${packed.headers.get('content-encoding')}, ${packed.headers.get('content-type')}`);
        check(body.equals(fs.readFileSync(path.join(site, file || 'index.html'))), `${base}/${file}: not the file unpacked`);
      }
    }
    // A room's link is the page.
    const link = await fetch(`${address}/kobari`);
    check(link.ok && Buffer.from(await link.arrayBuffer()).equals(fs.readFileSync(path.join(site, 'index.html'))),
          `${address}/kobari is not the page (${link.status})`);
  } finally {
    served.kill();
  }
  // And the page itself, so fetched, plays.
  const page = await open('');
  const wasm = page.waitForResponse((r) => r.url().endsWith('strandor.wasm'));
  await page.reload();
  check((await wasm).headers()['content-encoding'] === 'gzip', 'the browser got the wasm uncompressed');
  await waitForMainMenu(page);
});

// ---- online play ------------------------------------------------------------------

async function skipTheIntro(page) {
  await page.waitForFunction(() => window.Module && Module._web_game_seconds && Module._web_game_seconds() > 0.1,
                             { polling: 20, timeout: 20000 });
  await page.evaluate(() => Module.strandor.skipIntro());
}

// The test's own peer on the page's link (platform/web/test.cpp), pumped by the
// page's waits: `role` 0 create, 1 join, 2 watch.
async function linkHello(page, url, role, code, name) {
  await page.evaluate((words, r) => {
    stringToUTF8(words, Module._web_test_link_field(), 512);
    Module._web_test_link_hello(r);
  }, `${url} ${code} ${name}`, role);
}

const linkState = (page) => page.evaluate(() => JSON.parse(UTF8ToString(Module._web_test_link_state())));

async function waitLinkState(page, ok, what, timeout = 10000) {
  const until = Date.now() + timeout;
  let state;
  while (Date.now() < until) {
    state = await linkState(page);
    if (ok(state)) return state;
    await pause(50);
  }
  throw new Error(`${what}: the room stands at ${JSON.stringify(state)}`);
}

// The page's WebSocket against a real strandor-rooms: a room made, joined by
// its code from a second page, the pings answered at once although the page
// rests at a still menu (a message ends the page's wait as a key does), and
// a refusal and a closed server said in the room's words.
test('the_page_link_creates_and_joins_a_room_on_a_real_rooms_server', async ({ check }) => {
  const rooms = startRooms();
  // A browser each: a tab behind another is hidden, and a hidden page stops outside a session.
  const browsers = [];
  try {
    const base = await rooms.address, ws = base.replace('http', 'ws');
    const pages = [];
    for (let i = 0; i < 3; ++i) {
      browsers.push(await launchBrowser());
      const page = await browsers[i].newPage();
      await page.goto(`${base}/?test`);
      await skipTheIntro(page);
      await waitForMainMenu(page);
      // The setup menu: nothing moves there, so the page rests.
      await pressKeys(page, ['ArrowDown', 'Enter']);
      pages.push(page);
    }
    const [host, guest, stranger] = pages;
    await linkHello(host, ws + '/', 0, '', 'Ann');
    const made = await waitLinkState(host, (s) => s.stage === 'lobby' && s.code.length === 6, 'the room was not made');
    check(made.seat === 1, `the host has seat ${made.seat}`);
    await linkHello(guest, `${ws}/${made.code}`, 1, made.code.toLowerCase(), 'Bob');
    const both = (s) => s.players.length === 2 && s.players.every((p) => p.ms > 0);
    for (const page of [host, guest]) {
      const seen = await waitLinkState(page, both, 'the room never listed both players with round trips');
      check(seen.players.map((p) => `${p.seat}:${p.name}`).join() === '1:Ann,2:Bob', `the room lists ${JSON.stringify(seen.players)}`);
      check(seen.players.every((p) => p.ms <= 10), `round trips on loopback ${seen.players.map((p) => p.ms).join(', ')} ms`);
      console.log(`  round trips seen by ${seen.seat === 1 ? 'the host' : 'the guest'}: ${seen.players.map((p) => p.ms).join(', ')} ms`);
    }
    await linkHello(stranger, `${ws}/BADABA`, 1, 'BADABA', 'Cy');
    const refused = await waitLinkState(stranger, (s) => s.stage === 'refused', 'a room that is not there was not refused');
    check(/room/i.test(refused.why), `the refusal says ${JSON.stringify(refused.why)}`);
    rooms.kill();
    const closed = await waitLinkState(host, (s) => s.stage === 'closed', 'the closed server went unnoticed');
    check(/closed|reach/.test(closed.why), `the closed link says ${JSON.stringify(closed.why)}`);
  } finally {
    rooms.kill();
    for (const b of browsers) await b.close();
  }
});

// ---- online sessions: pages in one room on a real rooms server ------------------

// The window beside the twin, for --replay FILE --check.
const gameProgram = process.env.STRANDOR_PROGRAM || path.resolve(path.dirname(twinProgram), '../../strandor');

// The shipped settings with four human cycles and one round: four players,
// and walls that end the round.
const onlineSettings = Buffer.from(shipped.toString('latin1').replace(/^1,2,2,0\r\n100,5,/, '1,1,1,1\r\n100,1,'), 'latin1');


async function waitMoment(pages, want, timeout = 20000) {
  for (const page of pages)
    await page.waitForFunction((w) => {
      const g = window.Module && Module.strandor && Module.strandor.lastGuide();
      return g && w.includes(g.moment);
    }, { polling: 20, timeout }, [].concat(want));
}

const roomScreen = (page) => page.evaluate(() => ({
  shown: !document.getElementById('online').hidden && !document.getElementById('room').hidden,
  title: document.getElementById('room-title').textContent,
  players: Array.from(document.querySelectorAll('#room-players li'), (li) => li.textContent),
  start: !document.getElementById('room-start').hidden,
  insecure: !document.querySelector('#room .insecure').hidden,
  says: document.getElementById('room-says').textContent,
}));

// Through "Play online" as a player would: the name, then a new room or a code.
async function goOnline(page, base, name, code = '', how = 'join') {
  await page.goto(`${base}/`);
  await page.waitForSelector('#play-online');
  await page.click('#play-online');
  await page.$eval('#online-name', (e) => { e.value = ''; });
  await page.type('#online-name', name);
  if (code) await page.type('#room-code', code.toLowerCase());
  await Promise.all([page.waitForNavigation(), page.click(code ? (how === 'watch' ? '#watch-room' : '#join-room') : '#create-room')]);
}

// The page's recording of its session, kept in a file.
async function keptReplay(page, folder, name) {
  const bytes = Buffer.from(await page.evaluate(() => Array.from(Module.strandor.sessionReplay() || [])));
  const file = path.join(folder, name);
  fs.writeFileSync(file, bytes);
  return { file, bytes };
}

// The same through the page's "Download replay", as a player keeps it.
async function downloadedReplay(page, folder) {
  fs.mkdirSync(folder, { recursive: true });
  const cdp = await page.createCDPSession();
  await cdp.send('Browser.setDownloadBehavior', { behavior: 'allow', downloadPath: folder });
  await page.click('#download-replay');
  const file = path.join(folder, 'session.replay');
  for (let i = 0; i < 100 && !fs.existsSync(file); ++i) await pause(50);
  await cdp.detach();
  return { file, bytes: fs.existsSync(file) ? fs.readFileSync(file) : Buffer.alloc(0) };
}

function checkReplay(file) {
  try {
    execFileSync(gameProgram, ['--replay', file, '--check'], { stdio: ['ignore', 'pipe', 'pipe'], timeout: 60000 });
    return '';
  } catch (e) {
    return `${path.basename(file)} does not check: ${String(e.stderr || e.message).trim()}`;
  }
}

// The window, on an Xvfb display of its own, in `folder`; keys by xdotool
// into its focused window.
async function startWindow(folder, args) {
  const xvfb = spawn('Xvfb', ['-displayfd', '3', '-screen', '0', '1024x768x24', '-nolisten', 'tcp', '-noreset'],
                     { stdio: ['ignore', 'ignore', 'ignore', 'pipe'] });
  const display = await new Promise((resolve, reject) => {
    let text = '';
    xvfb.stdio[3].on('data', (d) => { text += d; if (text.includes('\n')) resolve(text.trim()); });
    xvfb.on('exit', () => reject(new Error('Xvfb ended')));
    setTimeout(() => reject(new Error('Xvfb did not start')), 20000);
  });
  const env = { ...process.env, DISPLAY: ':' + display, SDL_AUDIODRIVER: 'dummy' };
  delete env.WAYLAND_DISPLAY;
  delete env.SDL_VIDEODRIVER;
  const game = spawn(gameProgram, args, { cwd: folder, env, stdio: ['ignore', 'ignore', 'pipe'] });
  let stderr = '';
  game.stderr.on('data', (d) => { stderr += d; });
  const exited = new Promise((resolve) => game.on('exit', (code) => resolve(code)));
  const xdotool = (...a) => execFileSync('xdotool', a, { env, stdio: ['ignore', 'pipe', 'ignore'], timeout: 10000 }).toString();
  const window = {
    exited, stderr: () => stderr,
    keys(...names) { for (const n of names) xdotool('key', '--clearmodifiers', n); },
    type(text) { xdotool('type', '--delay', '60', text); },
    close() { game.kill(); xvfb.kill(); },
  };
  for (let i = 0; i < 200; ++i) {
    let ids = '';
    try { ids = xdotool('search', '--onlyvisible', '--name', '^Strandor$').trim(); } catch (e) {}
    if (ids) {
      xdotool('windowfocus', '--sync', ids.split('\n')[0]);
      return window;
    }
    await pause(100);
  }
  window.close();
  throw new Error(`no game window: ${stderr}`);
}

// Hostile clients in the room's midst, through the browser's own WebSocket:
// each must be cut off within a few seconds. Resolves to [name, closed, ms].
function hostileClients(page, ws, code) {
  return page.evaluate(async (url, room) => {
    const text = (t) => [t.length, ...Array.from(t, (c) => c.charCodeAt(0))];
    const hello = (role, name) => Uint8Array.from([0x68, 2, ...text('1.0.0'), role, ...text(room), ...text(name)]);
    // Inputs: acks 0, declared 5, no resume, no hashes, tick 0 with one key 'a'.
    const inputs = Uint8Array.from([0x69, 0, 0, 0, 5, 0, 0, 1, 0, 1, 0, 0x61]);
    const pong = Uint8Array.from([0x70, 0]);
    const cases = {
      oversized: [new Uint8Array(9000).fill(0x68)],
      malformed: [Uint8Array.from([0x68, 0x02, 0x05, ...Array.from('1.0.0', (c) => c.charCodeAt(0)), 0x07])],
      'a watcher sending keys': [hello(2, ''), inputs],
      flooding: [hello(2, ''), ...Array.from({ length: 4000 }, () => pong)],
    };
    return Promise.all(Object.entries(cases).map(([name, messages]) => new Promise((done) => {
      const started = performance.now(), socket = new WebSocket(url);
      socket.binaryType = 'arraybuffer';
      const timer = setTimeout(() => { done([name, false, 10000]); socket.close(); }, 10000);
      socket.onopen = () => { for (const m of messages) socket.send(m); };
      socket.onclose = () => { clearTimeout(timer); done([name, true, Math.round(performance.now() - started)]); };
    })));
  }, ws, code);
}

// Two pages make a room through "Play online" and two windows join it
// (--join); the four play a round (names typed at the game's prompts, the
// countdown, a turn by each player, crashes at the walls). One page comes
// over plain http by another name (not a secure context) and plays by
// touch; hostile clients are cut off meanwhile and a watcher comes in the
// middle of the round. Every recording is the same, byte for byte, and
// checks on the native twin, and the watcher ends on the same screen.
test('two_pages_and_two_windows_play_a_round_online_with_a_watcher_and_hostile_clients', async ({ check }) => {
  const rooms = startRooms();
  const browsers = [], windows = [];
  const folder = fs.mkdtempSync(path.join(os.tmpdir(), 'strandor-online-'));
  try {
    const base = await rooms.address, ws = base.replace('http', 'ws');
    for (let i = 0; i < 3; ++i) browsers.push(await launchBrowser({ args: ['--host-resolver-rules=MAP strandor.test 127.0.0.1'] }));
    const [host, guest, watcher] = await Promise.all(browsers.map((b) => b.newPage()));
    await guest.setViewport(PHONE);  // the guest plays by touch
    // The host's settings are the session's; stored from a file of the site,
    // where no game starts that stores the shipped ones on a first visit.
    await host.goto(`${base}/STRANDOR.CFG`);
    await setStoredSettings(host, onlineSettings);
    await goOnline(host, base, 'Ann');
    await host.waitForFunction(() => /^Room [A-Z]{6}$/.test(document.getElementById('room-title').textContent), { timeout: 10000 });
    const code = (await roomScreen(host)).title.slice(5);
    const plain = base.replace('127.0.0.1', 'strandor.test');
    await goOnline(guest, plain, 'Bob', code);
    check(new URL(guest.url()).pathname === `/${code}`, `the guest's page is at ${guest.url()}`);
    await host.waitForFunction(() => document.querySelectorAll('#room-players li').length === 2, { timeout: 10000 });
    for (const name of ['Cy', 'Di']) {
      const own = path.join(folder, name);
      fs.mkdirSync(own);
      windows.push({ own, game: await startWindow(own, ['--join', `${ws}/${code}`, '--name', name, '--record', 'online.replay']) });
    }
    await host.waitForFunction(() => Array.from(document.querySelectorAll('#room-players li')).filter((li) => / ms$/.test(li.textContent)).length === 4,
                               { timeout: 20000 });
    const seen = await roomScreen(host), theirs = await roomScreen(guest);
    check(['Ann (host) (you)', 'Bob', 'Cy', 'Di'].every((n, i) => seen.players[i].startsWith(n)), `the host's room lists ${seen.players}`);
    check(seen.start && !theirs.start, `Start shows for the host ${seen.start} and the guest ${theirs.start}`);
    check(theirs.insecure && !seen.insecure, `the plain http page says it cannot have pads: ${theirs.insecure}, the localhost page: ${seen.insecure}`);
    const joinedAt = Date.now();
    await host.click('#room-start');
    await waitMoment([host, guest], 'intro');
    const toIntro = Date.now() - joinedAt;
    check(!(await roomScreen(guest)).shown, 'the room screen stays over the game');
    // The guest's "Skip intro" skips it on every page, at one tick.
    await guest.click('#skip-intro');
    const skipped = Date.now();
    await waitMoment([host, guest], 'main-menu', 10000);
    const skipTook = Date.now() - skipped;
    check(skipTook < 4000, `after Skip intro the main menu came in ${skipTook} ms`);
    // Paced again from there: the session keeps the game's speed.
    const rateFrom = await Promise.all([host, guest].map((p) => p.evaluate(() => [performance.now(), Module._web_game_seconds()])));
    await pause(1500);
    const rates = await Promise.all([host, guest].map((p, i) => p.evaluate((from) =>
      (Module._web_game_seconds() - from[1]) / ((performance.now() - from[0]) / 1000), rateFrom[i])));
    check(rates.every((r) => r > 0.9 && r < 1.1), `in the session game time runs at ${rates.map((r) => r.toFixed(2))} of the page's clock`);
    await host.keyboard.press('Enter');  // Start Game
    await waitMoment([host, guest], 'name-prompt');
    await host.keyboard.type('Ann');
    await host.keyboard.press('Enter');
    await guest.waitForFunction(() => Module.strandor.lastGuide().prompt === 2, { polling: 20, timeout: 10000 }).catch(async (e) => {
      const said = (p) => p.evaluate(() => JSON.stringify(Module.strandor.lastGuide()) + ' ' + Module._web_game_seconds());
      throw new Error(`no prompt for cycle 2: the host at ${await said(host)}, the guest at ${await said(guest)}: ${e}`);
    });
    // The guest's name through the phone's own keyboard, in the page's field.
    await fingers(guest, [[200, 150]]);
    await guest.waitForSelector('#name-form:not([hidden])', { timeout: 5000 });
    await guest.type('#name', 'Bob');
    await guest.tap('#name-form button');
    await host.waitForFunction(() => Module.strandor.lastGuide().prompt === 3, { polling: 20, timeout: 10000 });
    windows[0].game.type('Cy');
    windows[0].game.keys('Return');
    await host.waitForFunction(() => Module.strandor.lastGuide().prompt === 4, { polling: 20, timeout: 10000 });
    windows[1].game.type('Di');
    windows[1].game.keys('Return');
    await waitMoment([host, guest], 'countdown');
    await waitMoment([host, guest], 'round', 10000);
    // Each player turns its own cycle: the host with cycle 1's keys, the
    // guest with the one pair of zones its page shows, its own cycle's.
    await host.keyboard.press('q');
    for (const w of windows) w.game.keys('q');
    const zones = await guest.$$eval('#zones .zone', (all) => all.map((z) => {
      const r = z.getBoundingClientRect();
      return { cycle: z.dataset.cycle, side: z.dataset.side, at: [r.x + r.width / 2, r.y + r.height / 2] };
    }));
    check(zones.length === 2 && zones.every((z) => z.cycle === '2'), `the guest's page shows the zones ${JSON.stringify(zones)}`);
    const right = zones.find((z) => z.side === 'right');
    if (right) await fingers(guest, [right.at]);
    // The host's Pause holds every page, each saying how to go on; the
    // guest's tap on the picture goes on for all.
    await host.keyboard.press('Pause');
    await waitMoment([host, guest], 'paused', 5000);
    check(!(await guest.$eval('#go-on', (e) => e.hidden)), "the guest's page does not say how to go on from the session's pause");
    await fingers(guest, [[200, 150]]);
    await waitMoment([host, guest], 'round', 5000);
    // A hidden tab, or one without the focus, holds nothing in a session.
    const hiddenFrom = await guest.evaluate(() => {
      Object.defineProperty(document, 'hidden', { configurable: true, get: () => true });
      document.dispatchEvent(new Event('visibilitychange'));
      window.dispatchEvent(new Event('blur'));
      return Module._web_game_seconds();
    });
    await pause(1000);
    const hiddenRan = await guest.evaluate((from) => {
      delete document.hidden;
      document.dispatchEvent(new Event('visibilitychange'));
      return Module._web_game_seconds() - from;
    }, hiddenFrom);
    check(hiddenRan > 0.7, `a hidden page in a session ran ${hiddenRan.toFixed(2)} s of game time in a second`);
    const hostile = await hostileClients(guest, ws, code);
    for (const [name, closed, ms] of hostile) check(closed, `the ${name} client was not cut off (${ms} ms)`);
    await goOnline(watcher, base, 'Cy', code, 'watch');
    await waitMoment([host, guest], 'go-on', 60000);  // the cycles crashed
    await host.keyboard.press('Enter');
    await pause(500);
    await guest.keyboard.press('Escape');  // the standings' Esc ends the match
    await waitMoment([host, guest], 'main-menu');
    for (let i = 0; i < 3; ++i) await guest.keyboard.press('ArrowDown');
    await pause(300);
    await host.keyboard.press('Enter');  // Quit to DOS, for everyone
    for (const [who, page] of [['host', host], ['guest', guest], ['watcher', watcher]])
      await page.waitForSelector('#report:not([hidden])', { timeout: 90000 }).catch(async () => {
        throw new Error(`the ${who}'s page did not end: at ${await moment(page)}, ${await page.$eval('#hint', (e) => e.textContent)}`);
      });
    for (const w of windows) {
      const status = await Promise.race([w.game.exited, pause(20000).then(() => 'still running')]);
      check(status === 0, `a window ended with ${status}: ${w.game.stderr()}`);
    }
    const kept = [await keptReplay(host, folder, 'host.replay'), await downloadedReplay(guest, path.join(folder, 'guest')),
                  await keptReplay(watcher, folder, 'watcher.replay')];
    check(kept[0].bytes.length > 100, `the host kept a replay of ${kept[0].bytes.length} bytes`);
    check(kept[1].bytes.equals(kept[0].bytes), 'the guest\'s replay differs from the host\'s');
    check(kept[2].bytes.equals(kept[0].bytes), 'the watcher\'s replay differs from the host\'s');
    for (const w of windows) {
      const file = path.join(w.own, 'online.replay');
      const bytes = fs.existsSync(file) ? fs.readFileSync(file) : Buffer.alloc(0);
      check(bytes.equals(kept[0].bytes), `the window's replay in ${path.basename(w.own)} differs from the host page's`);
      kept.push({ file, bytes });
    }
    for (const k of kept) { const why = checkReplay(k.file); check(!why, why); }
    const screens = await Promise.all([host, guest, watcher].map(pageScreen));
    check(screens[1].pixels === screens[0].pixels && screens[2].pixels === screens[0].pixels &&
          screens[2].palette === screens[0].palette, 'the pages end on different screens');
    // The page keeps the name for the next time.
    const again = await browsers[0].newPage();
    await again.goto(`${base}/`);
    await again.click('#play-online');
    const remembered = await again.$eval('#online-name', (e) => e.value);
    check(remembered === 'Ann', `"Play online" offers the name ${JSON.stringify(remembered)}`);
    console.log(`  from Start to the intro ${toIntro} ms; the skipped intro ${skipTook} ms; game time at ${rates.map((r) => r.toFixed(2))} of the clock; hidden, ${hiddenRan.toFixed(2)} s of game time a second; hostile clients cut off after ` +
                hostile.map(([n, , ms]) => `${n} ${ms} ms`).join(', ') + `; replays ${kept[0].bytes.length} bytes`);
  } finally {
    rooms.kill();
    for (const w of windows) w.game.close();
    for (const b of browsers) await b.close();
    fs.rmSync(folder, { recursive: true, force: true });
  }
});

// The room screen's ways out: a ?room=CODE link joins, a code of no room is
// refused in the room's words, Esc leaves the room as in the window, and
// Leave goes back to the plain page, which plays at one keyboard again.
test('the_room_screen_joins_by_a_room_link_says_a_refusal_and_leaves_by_esc_or_leave', async ({ check }) => {
  const rooms = startRooms();
  const browsers = [];
  try {
    const base = await rooms.address;
    for (let i = 0; i < 3; ++i) browsers.push(await launchBrowser());
    const [host, guest, stranger] = await Promise.all(browsers.map((b) => b.newPage()));
    await goOnline(host, base, 'Ann');
    await host.waitForFunction(() => /^Room [A-Z]{6}$/.test(document.getElementById('room-title').textContent), { timeout: 10000 });
    const code = (await roomScreen(host)).title.slice(5);
    await guest.goto(`${base}/`);
    await guest.evaluate(() => localStorage.setItem('strandor/name', 'Bob'));
    await guest.goto(`${base}/?room=${code.toLowerCase()}`);
    for (const page of [host, guest])
      await page.waitForFunction(() => document.querySelectorAll('#room-players li').length === 2, { timeout: 10000 });
    const listed = (await roomScreen(guest)).players;
    check(listed.length === 2 && listed[1].startsWith('Bob (you)'), `?room= joined as ${JSON.stringify(listed)}`);
    await goOnline(stranger, base, 'Cy', code.startsWith('BA') ? 'DODODO' : 'BABABA');
    await stranger.waitForSelector('#report:not([hidden])', { timeout: 10000 });
    const refused = await stranger.$eval('#report-help', (e) => e.textContent);
    check(/refused/.test(refused), `a room that is not there says ${JSON.stringify(refused)}`);
    await guest.keyboard.press('Escape');
    await guest.waitForSelector('#report:not([hidden])', { timeout: 10000 });
    check(await guest.$eval('#report-text', (e) => e.textContent) === 'You left the room.', 'Esc in the room screen');
    await host.waitForFunction(() => document.querySelectorAll('#room-players li').length === 1, { timeout: 10000 });
    await Promise.all([host.waitForNavigation(), host.click('#room-leave')]);
    check(new URL(host.url()).pathname === '/' && !new URL(host.url()).search, `Leave went to ${host.url()}`);
    await waitMoment([host], 'main-menu', 30000);
    check(await host.$eval('#online', (e) => e.hidden), 'the plain page shows the room screen');
  } finally {
    rooms.kill();
    for (const b of browsers) await b.close();
  }
});

// ---- touch screens ----------------------------------------------------------------

const PHONE = { width: 412, height: 915, isMobile: true, hasTouch: true, deviceScaleFactor: 1 };
const PHONE_LANDSCAPE = { ...PHONE, width: 915, height: 412, isLandscape: true };
const TABLET = { width: 1366, height: 1024, isMobile: true, hasTouch: true, deviceScaleFactor: 1, isLandscape: true };

// Walls and self-hits off, no grid and the empty field: human cycles ride on
// until they are turned or blown up. `modes` the first line, then `rounds`.
const touchSettings = (modes, rounds = 2) => Buffer.from([modes, `100,${rounds},1,0,0,1,0`, '63,16,16', '16,63,16', '24,40,63',
  '63,63,0', '10,10,18', '40,40,48', '48,0,48', '63,63,63', '1,0,0,0,0,0', '0,0,0,0,0,0'].join('\r\n') + '\r\n');

// Fingers on the screen through DevTools, as a touch screen reports them:
// `points` [[x, y], ...] all go down at once, then all come up.
async function fingers(page, points) {
  const cdp = await page.createCDPSession();
  const touchPoints = points.map(([x, y], id) => ({ x: Math.round(x), y: Math.round(y), id }));
  await cdp.send('Input.dispatchTouchEvent', { type: 'touchStart', touchPoints });
  await pause(40);
  await cdp.send('Input.dispatchTouchEvent', { type: 'touchEnd', touchPoints: [] });
  await cdp.detach();
}

const centreOf = (page, selector) => page.$eval(selector, (e) => {
  const r = e.getBoundingClientRect();
  return [r.x + r.width / 2, r.y + r.height / 2];
});
const tap = async (page, selector) => fingers(page, [await centreOf(page, selector)]);
const moment = (page) => page.evaluate(() => (Module.strandor.lastGuide() || {}).moment);
const waitForMoment = (page, want, timeout = 30000) => page.waitForFunction(
  (w) => window.Module && Module.strandor && Module.strandor.lastGuide() && Module.strandor.lastGuide().moment === w,
  { polling: 20, timeout }, want);

// The way cycle `k` rides now: 'x' or 'y', from the trail it lays meanwhile.
async function ridingAxis(page, k) {
  return page.evaluate(async (k) => {
    const w = 320, base = Module._web_screen_pixels();
    const trail = () => { const s = new Set(); for (let i = 0; i < w * 152; ++i) if (HEAPU8[base + i] === k) s.add(i); return s; };
    const before = trail();
    await new Promise((r) => setTimeout(r, 120));
    const grown = [...trail()].filter((i) => !before.has(i));
    if (grown.length < 3) return 'still';
    const rows = new Set(grown.map((i) => Math.floor(i / w))), columns = new Set(grown.map((i) => i % w));
    return rows.size === 1 ? 'x' : columns.size === 1 ? 'y' : 'both';
  }, k);
}

// Every control shown lies in the viewport and off the picture, which shows whole.
async function layoutFaults(page) {
  return page.evaluate(() => {
    const faults = [], view = { w: innerWidth, h: innerHeight };
    const box = (e) => e.getBoundingClientRect();
    const c = box(Module.canvas);
    if (c.left < 0 || c.top < 0 || c.right > view.w + 0.5 || c.bottom > view.h + 0.5) faults.push('the picture leaves the viewport');
    if (Math.abs(c.width * 3 - c.height * 4) > 4) faults.push(`the picture is ${c.width} x ${c.height}`);
    const shown = [...document.querySelectorAll('#touch button, #zones .zone')].filter((e) => e.offsetParent && box(e).width > 0);
    for (const e of shown) {
      const r = box(e), name = e.dataset.pad || `zone ${e.dataset.cycle} ${e.dataset.side}` || e.textContent;
      if (r.left < -0.5 || r.top < -0.5 || r.right > view.w + 0.5 || r.bottom > view.h + 0.5) faults.push(`${name} leaves the viewport`);
      if (r.left < c.right - 0.5 && r.right > c.left + 0.5 && r.top < c.bottom - 0.5 && r.bottom > c.top + 0.5) faults.push(`${name} covers the picture`);
      if (r.width < 40 || r.height < 40) faults.push(`${name} is ${r.width.toFixed(0)} x ${r.height.toFixed(0)}`);
    }
    return { faults, shown: shown.length };
  });
}

const shotsFolder = process.env.STRANDOR_SCREENSHOTS;
async function screenshot(page, name) {
  if (shotsFolder) await page.screenshot({ path: path.join(shotsFolder, name + '.png') });
}

test('touches_alone_play_a_match_from_the_main_menu_to_the_final_standings', async ({ open, check }) => {
  const page = await open('', { settings: touchSettings('1,2,0,0'), viewport: PHONE });
  check(await page.$eval('footer', (e) => e.innerText.trim()) === 'A keyboard or a pad also works.',
        `a touch-only phone shows the keyboard help: ${await page.$eval('footer', (e) => e.innerText)}`);
  await page.waitForSelector('#skip-intro:not([hidden])', { timeout: 20000 });
  check(await page.$eval('#touch', (e) => e.hidden), 'the controls show before the first touch');
  await tap(page, '#skip-intro');
  await waitForMoment(page, 'main-menu', 5000);
  check(!await page.$eval('#touch', (e) => e.hidden), 'the controls do not show after the first touch');
  let laid = await layoutFaults(page);
  check(laid.faults.length === 0 && laid.shown >= 8, `menus in portrait: ${laid.faults.join(', ')} (${laid.shown} shown)`);
  // Down and up on the touch pad move the cursor (Change Setup and back), A starts.
  const cursor = () => page.evaluate(() => {  // the lit pixels of the cursor's cell on Start Game's row
    let lit = 0;
    for (let y = 136; y < 144; ++y) for (let x = 40; x < 48; ++x) lit += HEAPU8[Module._web_screen_pixels() + y * 320 + x] !== 0;
    return lit;
  });
  const onStart = await cursor();
  await tap(page, '[data-pad=down]');
  await pause(150);
  check(await cursor() !== onStart, 'the touch pad moved no cursor');
  await tap(page, '[data-pad=up]');
  await tap(page, '[data-pad=a]');
  await waitForMoment(page, 'name-prompt', 5000);
  // The name as a word at once, as a phone's keyboard often commits it.
  await tap(page, '#name');
  const cdp = await page.createCDPSession();
  await cdp.send('Input.insertText', { text: 'Tap' });
  await cdp.detach();
  await tap(page, '#name-form button');
  for (let round = 1; round <= 2; ++round) {
    await waitForMoment(page, 'countdown', 10000);
    const marks = await page.$$eval('#marks circle', (c) => c.map((e) => e.getAttribute('stroke')));
    const g = await page.evaluate(() => Module.strandor.lastGuide());
    check(g.cycles.length === 1 && g.cycles[0].name === 'Tap', `round ${round}: the countdown's cycles ${JSON.stringify(g.cycles)}`);
    check(marks.length === 1 && marks[0] === g.cycles[0].color, `round ${round}: the countdown marks ${marks}`);
    check(await page.$$eval('#zones .zone.lit', (z) => z.length) === 2, `round ${round}: cycle 1's zones are not lit`);
    if (round === 1) await screenshot(page, 'phone-portrait-countdown');
    await waitForMoment(page, 'round', 10000);
    check(await page.$$eval('#marks circle', (c) => c.length) === 0, `round ${round}: the countdown's marks stay`);
    laid = await layoutFaults(page);
    check(laid.faults.length === 0 && laid.shown === 4, `round ${round} in portrait: ${laid.faults.join(', ')} (${laid.shown} shown)`);
    const zone = await page.$eval('#zones .zone.left', (z) => z.textContent);
    check(zone.includes('Tap'), `the zone says ${zone}`);
    await pause(300);
    for (const side of ['left', 'right']) {
      const was = await ridingAxis(page, 1);
      await tap(page, `#zones .zone.${side}`);
      await pause(60);
      const now = await ridingAxis(page, 1);
      check(['x', 'y'].includes(was) && ['x', 'y'].includes(now) && was !== now, `round ${round}: the ${side} zone turned ${was} to ${now}`);
    }
    if (round === 1) {
      await screenshot(page, 'phone-portrait-round');
      // Start holds the round; the hint says how to go on, and a tap does.
      await tap(page, '#corner [data-pad=start]');
      await waitForMoment(page, 'paused', 3000);
      check(!await page.$eval('#go-on', (e) => e.hidden), 'the pause gives no hint');
      const heldAt = await page.evaluate(() => Module._web_game_seconds());
      await pause(300);
      check(await page.evaluate(() => Module._web_game_seconds()) === heldAt, 'game time moved while held');
      await tap(page, '#screen');
      await waitForMoment(page, 'round', 3000);
      check(await page.$eval('#go-on', (e) => e.hidden), 'the pause hint stays after the tap');
    }
    // Esc blows up every cycle: the round ends and waits.
    await tap(page, '#corner [data-pad=back]');
    await waitForMoment(page, 'go-on', 10000);
    check(!await page.$eval('#go-on', (e) => e.hidden), `round ${round}: the end of the round gives no hint`);
    await pause(300);
    await tap(page, '#screen');  // to the standings
    await pause(300);
    await waitForMoment(page, 'go-on', 3000);
    check(!await page.$eval('#go-on', (e) => e.hidden), `round ${round}: no hint at the standings`);
    await tap(page, '#screen');
  }
  await waitForMoment(page, 'main-menu', 10000);
  check(await page.$eval('#go-on', (e) => e.hidden), 'the hint stays at the main menu');
  // A key of a real keyboard hides the controls again (a while after the
  // last tap, whose release brings them back once it is over).
  await pause(300);
  await page.keyboard.press('ArrowDown');
  check(await page.$eval('#touch', (e) => e.hidden), 'the controls stay after a key');
});

test('two_fingers_turn_two_cycles_at_once_and_names_come_from_the_field_key_by_key', async ({ open, check }) => {
  const page = await open('', { settings: touchSettings('1,1,0,0', 1), viewport: PHONE_LANDSCAPE });
  await page.waitForSelector('#skip-intro:not([hidden])', { timeout: 20000 });
  await tap(page, '#skip-intro');
  await waitForMoment(page, 'main-menu', 5000);
  await tap(page, '[data-pad=a]');
  await waitForMoment(page, 'name-prompt', 5000);
  // Letters one by one, a correction, a character the prompt cannot take, then Enter.
  await tap(page, '#name');
  await page.keyboard.type('Anx');
  await page.keyboard.press('Backspace');
  await page.keyboard.type('né');
  await page.keyboard.press('Enter');
  await page.waitForFunction(() => Module.strandor.lastGuide().prompt === 2, { timeout: 5000 });
  await tap(page, '#name-form button');  // Enter alone: the default name
  await waitForMoment(page, 'countdown', 10000);
  const g = await page.evaluate(() => Module.strandor.lastGuide());
  check(g.cycles.map((c) => c.name).join() === 'Ann,JohnDoe', `the names typed are ${g.cycles.map((c) => c.name)}`);
  await screenshot(page, 'phone-landscape-countdown');
  await waitForMoment(page, 'round', 10000);
  let laid = await layoutFaults(page);
  check(laid.faults.length === 0 && laid.shown === 6, `two players in landscape: ${laid.faults.join(', ')} (${laid.shown} shown)`);
  await pause(300);
  const was = [await ridingAxis(page, 1), await ridingAxis(page, 2)];
  await fingers(page, [await centreOf(page, '#zones .zone[data-cycle="1"].left'), await centreOf(page, '#zones .zone[data-cycle="2"].right')]);
  await pause(60);
  const now = [await ridingAxis(page, 1), await ridingAxis(page, 2)];
  for (const k of [0, 1])
    check(['x', 'y'].includes(was[k]) && ['x', 'y'].includes(now[k]) && was[k] !== now[k], `cycle ${k + 1} rode ${was[k]}, then ${now[k]}`);
  await screenshot(page, 'phone-landscape-round');
  // Portrait too, turned in the hand.
  await page.setViewport(PHONE);
  await pause(300);
  laid = await layoutFaults(page);
  check(laid.faults.length === 0 && laid.shown === 6, `two players in portrait: ${laid.faults.join(', ')} (${laid.shown} shown)`);
});

test('four_players_on_a_tablet_each_have_their_zones_in_a_corner', async ({ open, check }) => {
  const page = await open('', { settings: touchSettings('1,1,1,1', 1), viewport: TABLET });
  await page.waitForSelector('#skip-intro:not([hidden])', { timeout: 20000 });
  await tap(page, '#skip-intro');
  await waitForMoment(page, 'main-menu', 5000);
  await tap(page, '[data-pad=a]');
  for (let k = 1; k <= 4; ++k) {
    await page.waitForFunction((k) => Module.strandor.lastGuide().prompt === k, { timeout: 5000 }, k);
    await tap(page, '#name-form button');
  }
  await waitForMoment(page, 'round', 15000);
  for (const viewport of [TABLET, { ...TABLET, width: 1024, height: 1366, isLandscape: false }]) {
    await page.setViewport(viewport);
    await pause(300);
    const laid = await layoutFaults(page);
    check(laid.faults.length === 0 && laid.shown === 10, `${viewport.width} x ${viewport.height}: ${laid.faults.join(', ')} (${laid.shown} shown)`);
    // Each player's pair in a corner of its own: its zones nearer that corner than any other's.
    const corners = await page.$$eval('#zones .zone', (zones) => zones.map((z) => {
      const r = z.getBoundingClientRect();
      return [z.dataset.cycle, (r.x + r.width / 2) < innerWidth / 2 ? 'left' : 'right', (r.y + r.height / 2) < innerHeight / 2 ? 'top' : 'bottom'];
    }));
    const byCycle = {};
    for (const [cycle, h, v] of corners) (byCycle[cycle] = byCycle[cycle] || new Set()).add(v + '-' + h);
    const taken = Object.values(byCycle).map((s) => [...s].join());
    check(Object.keys(byCycle).length === 4 && new Set(taken).size === 4 && taken.every((t) => !t.includes(',')),
          `${viewport.width} x ${viewport.height}: the corners are ${JSON.stringify(taken)}`);
  }
  await page.setViewport(TABLET);
  await pause(300);
  await screenshot(page, 'tablet-four-players');
});

// ---- a first-time player's way in ----------------------------------------------------

test('skip_intro_reaches_the_main_menu_at_once_silently_with_the_screen_the_whole_intro_leaves', async ({ open, check }) => {
  const stops = [after(0.25)];
  const query = 'clock=43200&stops=' + stops.map(at).join(',');
  const twin = runTwin(query, shipped).stops;
  const page = await open('?test&' + query, { prepare: tapAudio });
  await page.waitForSelector('#skip-intro:not([hidden])', { timeout: 20000 });
  // A key the game does not take starts the sound; the intro's tones (its
  // pauses: it is a silent intro) go to the speaker as they come.
  await page.evaluate(() => {
    window.tonesQueued = [];
    const queued = Module.strandor.toneQueued;
    Module.strandor.toneQueued = function () { tonesQueued.push(performance.now()); return queued.call(this); };
  });
  await page.keyboard.press('Shift');
  await page.waitForFunction(() => window.speaker && tonesQueued.length > 2, { polling: 20, timeout: 10000 });
  const [clickedAt] = await Promise.all([
    page.evaluate(() => new Promise((r) => document.getElementById('skip-intro').addEventListener('click', () => r(performance.now())))),
    page.click('#skip-intro'),
  ]);
  await page.waitForFunction((t) => Module._web_test_stopped_at() === t, { polling: 10, timeout: 10000 }, twin[0].stop);
  const handedOver = await page.evaluate(() => performance.now());
  check(handedOver - clickedAt < 1000, `the skipped intro took ${(handedOver - clickedAt).toFixed(0)} ms of page time`);
  const got = await pageScreen(page);
  check(got.pixels === twin[0].pixels && got.palette === twin[0].palette,
        `the main menu after the skip differs from the twin's: ${firstDifference(got.pixels, twin[0].pixels, got.width, 1)}`);
  check(await page.$eval('#skip-intro', (e) => e.hidden), 'Skip intro stays after the hand-over');
  const sent = await page.evaluate((from, to) => tonesQueued.filter((t) => t > from && t < to).length, clickedAt, handedOver);
  check(sent === 0, `the skipped intro sent ${sent} tones to the speaker`);
  // Paced again from there: the main menu glows at the page's own speed.
  await page.evaluate(() => Module._web_test_go_on());
  const from = await page.evaluate(() => [performance.now(), Module._web_game_seconds()]);
  await pause(1000);
  const to = await page.evaluate(() => [performance.now(), Module._web_game_seconds()]);
  const rate = (to[1] - from[1]) / ((to[0] - from[0]) / 1000);
  check(rate > 0.9 && rate < 1.1, `after the skip game time runs at ${rate.toFixed(2)} of the page's clock`);
});

test('a_first_visit_hints_how_to_start_and_steer_once', async ({ open, check }) => {
  const page = await open('');
  await waitForMainMenu(page);
  const said = () => page.$eval('#hint', (e) => e.textContent);
  check(await said() === 'Enter starts; cycle 1 turns with Q and W', `a first visit says ${JSON.stringify(await said())}`);
  await pressKeys(page, ['Enter']);
  await pause(400);
  await pressKeys(page, ['Enter']);  // the name: JohnDoe
  // At the countdown: a ring on cycle 1 with its keys; it goes with the countdown.
  await page.waitForFunction(() => document.querySelectorAll('#marks circle').length === 1, { timeout: 10000 });
  const words = await page.$eval('#marks text', (e) => e.textContent);
  check(words === 'JohnDoe: Q left, W right', `the countdown says ${JSON.stringify(words)}`);
  await page.waitForFunction(() => document.querySelectorAll('#marks circle').length === 0, { timeout: 10000 });
  // The end of the round waits for a key, and says so until one comes.
  await pressKeys(page, ['Escape']);
  await page.waitForSelector('#go-on:not([hidden])', { timeout: 10000 });
  await pressKeys(page, ['Enter']);
  await pause(300);
  check(!await page.$eval('#go-on', (e) => e.hidden), 'the standings give no hint');
  await pressKeys(page, ['Escape']);  // the standings' Esc ends the match
  await page.waitForSelector('#go-on[hidden]', { timeout: 10000 });
  await page.reload();
  await waitForMainMenu(page);
  check(await said() !== 'Enter starts; cycle 1 turns with Q and W', 'the hint comes again on the next visit');
});

// ---- running them ---------------------------------------------------------------

async function main() {
  const server = await serve(site);
  let passed = 0, failed = 0;
  const consoleErrors = [];
  for (const { name, fn } of TESTS) {
    if (only.length && !only.includes(name)) continue;
    const started = Date.now();
    const failures = [];
    const browser = await launchBrowser({ args: ['--host-resolver-rules=MAP strandor.test 127.0.0.1'] });
    try {
      const messages = [];
      const open = async (address, { settings = null, query = '', prepare = null, viewport = null, origin = '' } = {}) => {
        const page = await browser.newPage();
        const base = origin === 'insecure' ? server.url.replace('127.0.0.1', 'strandor.test') : server.url;
        if (viewport) await page.setViewport(viewport);
        page.on('console', (m) => messages.push({ text: m.text(), type: m.type(), insecure: !!origin }));
        page.on('console', (m) => { if (m.type() === 'error') consoleErrors.push(`${name}: ${m.text()}`); });
        page.on("pageerror", (e) => consoleErrors.push(`${name}: ${e.message} ${e.stack}`));
        page.on('response', (r) => { if (r.status() >= 400) consoleErrors.push(`${name}: ${r.status()} for ${r.url()}`); });
        const url = `${base}/${address || query}`;
        if (settings) {
          // Stored before the game starts: an empty page of the same origin first.
          await page.goto(`${base}/blank.html`);
          await setStoredSettings(page, settings);
        }
        if (prepare) await prepare(page);
        await page.goto(url);
        return page;
      };
      await fn({ open, server, messages: () => messages, check: (ok, what) => { if (!ok) failures.push(what); } });
    } catch (e) {
      failures.push(String(e && e.stack || e));
    } finally {
      await browser.close();
    }
    const took = ((Date.now() - started) / 1000).toFixed(1);
    if (failures.length) {
      ++failed;
      console.log(`FAIL ${name} (${took} s)`);
      for (const f of failures) console.log('  ' + f);
    } else {
      ++passed;
      console.log(`PASS ${name} (${took} s)`);
    }
  }
  if (!only.length || only.includes('no_console_errors')) {
    if (consoleErrors.length) {
      ++failed;
      console.log('FAIL no_console_errors');
      for (const e of consoleErrors) console.log('  ' + e);
    } else {
      ++passed;
      console.log('PASS no_console_errors');
    }
  }
  server.close();
  console.log(`web: ${passed} passed, ${failed} failed, 0 skipped`);
  process.exit(failed ? 1 : 0);
}

main();
