// The page around the game's canvas: its size, fullscreen, the settings file
// to download and upload, what shows when the game stops, the hints for a
// first-time player and the controls of a touch screen.
(function () {
  const stage = document.getElementById('stage');
  const canvas = document.getElementById('screen');
  const hint = document.getElementById('hint');
  const report = document.getElementById('report');
  const reportText = document.getElementById('report-text');
  const reportHelp = document.getElementById('report-help');
  const restore = document.getElementById('restore');
  const upload = document.getElementById('upload');
  const touch = document.getElementById('touch');
  const pad = document.getElementById('pad');
  const zones = document.getElementById('zones');
  const corner = document.getElementById('corner');
  const nameForm = document.getElementById('name-form');
  const nameField = document.getElementById('name');
  const goOn = document.getElementById('go-on');
  const skipIntro = document.getElementById('skip-intro');
  const marks = document.getElementById('marks');
  const VISITED = 'strandor/visited';
  // The keys the page's help names, for a countdown before any round has said them.
  const HELP_KEYS = { 1: ['Q', 'W'], 2: ['B', 'N'], 3: ['=', '\\'], 4: ['\u2193', '\u2192'] };
  let guide = { moment: 'intro', prompt: 0, cycles: [] };
  // In an online session this page steers its seat's cycle only (0: it watches).
  let inSession = false, sessionSeat = 0;
  let touchOn = false;
  let picture = { x: 0, y: 0, w: 0, h: 0 };  // the canvas in the stage, CSS pixels
  let slot = null;  // under the picture, where touch controls leave room for a hint

  // The largest 4:3 rectangle in the stage, in device pixels, so the game's
  // scaler (not the browser's) makes every pixel of the picture. With touch
  // controls the picture leaves them room: under it in portrait, beside it
  // in landscape, and for three or four players above it too.
  function fit() {
    const ratio = window.devicePixelRatio || 1;
    const W = stage.clientWidth, H = stage.clientHeight;
    let width = W, height = H, top = 0, bands = null;
    if (touchOn) {
      bands = touchBands(W, H);
      width = bands.room.w;
      height = bands.room.h;
      top = bands.room.y;
    }
    if (width * 3 > height * 4) width = Math.floor(height * 4 / 3);
    else height = Math.floor(width * 3 / 4);
    const w = Math.max(1, Math.round(width * ratio)), h = Math.max(1, Math.round(height * ratio));
    canvas.style.width = w / ratio + 'px';
    canvas.style.height = h / ratio + 'px';
    if (canvas.width !== w || canvas.height !== h) {
      canvas.width = w;
      canvas.height = h;
    }
    const x = bands ? Math.round(bands.room.x + (bands.room.w - w / ratio) / 2) : Math.round((W - w / ratio) / 2);
    const y = bands ? (bands.portrait ? top : Math.round((H - h / ratio) / 2)) : Math.round((H - h / ratio) / 2);
    canvas.style.left = x + 'px';
    canvas.style.top = y + 'px';
    picture = { x, y, w: w / ratio, h: h / ratio };
    if (bands) layTouch(bands, W, H);
    showGuide();
  }

  // The human cycles this page steers: in a session seat k steers the k-th.
  function ownCycles() {
    if (!inSession) return guide.cycles;
    const mine = guide.cycles[sessionSeat - 1];
    return sessionSeat > 0 && mine ? [mine] : [];
  }

  function players() {
    return ['countdown', 'round', 'paused'].includes(guide.moment) ? Math.max(1, ownCycles().length) : 1;
  }

  // The room left for the picture, given the controls' share of the stage.
  function touchBands(W, H) {
    const portrait = H >= W, many = players() >= 3;
    if (portrait) {
      const band = Math.max(170, Math.round(H * (many ? 0.22 : 0.34)));
      const topBand = many ? band : 0;
      return { portrait, room: { x: 0, y: topBand, w: W, h: Math.max(60, H - band - topBand) } };
    }
    const side = Math.max(130, Math.round(W * 0.19));
    return { portrait, room: { x: side, y: 0, w: Math.max(80, W - 2 * side), h: H } };
  }

  function place(element, r) {
    Object.assign(element.style, { left: r.x + 'px', top: r.y + 'px', width: r.w + 'px', height: r.h + 'px' });
  }

  function inset(r, by) {
    return { x: r.x + by, y: r.y + by, w: Math.max(0, r.w - 2 * by), h: Math.max(0, r.h - 2 * by) };
  }

  function split(r, across) {
    return across ? [{ ...r, w: r.w / 2 }, { ...r, x: r.x + r.w / 2, w: r.w / 2 }]
      : [{ ...r, h: r.h / 2 }, { ...r, y: r.y + r.h / 2, h: r.h / 2 }];
  }

  function square(r) {
    const side = Math.min(r.w, r.h, 240);
    return { x: r.x + (r.w - side) / 2, y: r.y + (r.h - side) / 2, w: side, h: side };
  }

  // Where each player's pair of turn zones goes: one player's under the
  // thumbs, more players' each in a corner of their own.
  function layTouch(bands, W, H) {
    const p = picture, gap = 8;
    let areas, buttons;
    slot = null;
    if (bands.portrait) {
      const below = { x: 0, y: p.y + p.h, w: W, h: H - p.y - p.h };
      const above = { x: 0, y: 0, w: W, h: p.y };
      // Under the picture: the hint or the name field, then Esc and Start.
      slot = { x: W / 2, y: below.y + 22 };
      buttons = [{ x: W / 2 - 80, y: below.y + 46, w: 72, h: 44 }, { x: W / 2 + 8, y: below.y + 46, w: 110, h: 44 }];
      below.y += 96;
      below.h -= 96;
      const [bl, br] = split(below, true), [tl, tr] = split(above, true);
      areas = { pad: [bl, br], 1: [below], 2: [bl, br], 3: [bl, br, tl], 4: [bl, br, tl, tr] };
    } else {
      const left = { x: 0, y: 0, w: p.x, h: H }, right = { x: p.x + p.w, y: 0, w: W - p.x - p.w, h: H };
      slot = null;
      // Esc and Start at the top of the sides, above the thumbs' zones.
      buttons = [{ x: 8, y: 8, w: Math.min(110, left.w - 16), h: 44 }, { x: right.x + 8, y: 8, w: Math.min(110, right.w - 16), h: 44 }];
      left.y = right.y = 60;
      left.h = right.h = H - 60;
      const [lt, lb] = split(left, false), [rt, rb] = split(right, false);
      areas = { pad: [left, right], 1: [left, right], 2: [left, right], 3: [lb, rb, lt], 4: [lb, rb, lt, rt] };
    }
    const [padLeft, padRight] = areas.pad;
    place(pad.querySelector('.cross'), square(inset(padLeft, gap)));
    place(pad.querySelector('.face'), square(inset(padRight, gap)));
    const [back, start] = [corner.querySelector('[data-pad=back]'), corner.querySelector('[data-pad=start]')];
    place(back, buttons[0]);
    place(start, buttons[1]);
    const n = players(), shown = zones.children;
    // One player in landscape: a zone on each side, left turns left.
    const oneEach = !bands.portrait && n === 1;
    for (let i = 0; i < shown.length; i += 2) {
      const player = i / 2, area = oneEach ? null : areas[n][player];
      const [l, r] = oneEach ? areas[1] : split(area, true);
      // Players across the table read theirs the other way up.
      const turned = bands.portrait && area && area.y + area.h <= p.y + 1;
      for (const [zone, r2] of [[shown[i], l], [shown[i + 1], r]]) {
        place(zone, inset(r2, gap / 2));
        zone.classList.toggle('turned', !!turned);
      }
    }
  }
  function toggleFullscreen() {
    if (document.fullscreenElement) document.exitFullscreen();
    else if (stage.requestFullscreen) stage.requestFullscreen().catch(() => {});
  }

  // Buttons never keep the focus: keys belong to the game.
  for (const control of document.querySelectorAll('button, .button')) {
    control.addEventListener('mousedown', (e) => e.preventDefault());
  }

  function settingsFile() {
    return window.Module && Module.strandor ? Module.strandor.settingsFile() : null;
  }

  function download() {
    const bytes = settingsFile();
    if (!bytes) return;
    const link = document.createElement('a');
    link.href = URL.createObjectURL(new Blob([bytes], { type: 'application/octet-stream' }));
    link.download = 'STRANDOR.CFG';
    document.body.appendChild(link);
    link.click();
    link.remove();
    setTimeout(() => URL.revokeObjectURL(link.href), 1000);
  }

  // A failure stays in view until news of the same kind replaces it.
  function say(text, failed = false) {
    hint.dataset.kept = '';
    hint.textContent = text;
    hint.classList.toggle('failed', failed);
  }

  // Checked before it is kept: a file the game would refuse is refused now.
  function uploaded() {
    const file = upload.files[0];
    upload.value = '';
    if (!file || !window.Module || !Module.strandor) return;
    const refused = (why) => say(`"${file.name}" was not uploaded: ${why}.`, true);
    const tooLarge = Module.strandor.sizeRefusal(file.size);
    if (tooLarge) return refused(tooLarge);
    file.arrayBuffer().then((buffer) => {
      const why = Module.strandor.replaceSettingsFile(new Uint8Array(buffer));
      if (why) refused(why);
      else if (report.hidden) say('Settings file uploaded: choose "Load Config" in "Change Setup", or start again.');
      else say('Settings file uploaded: start again to use it.');
    }, (e) => refused(String(e)));
  }

  function showReport(text, onScreen) {
    if (onScreen) return;  // the game shows it and waits for a key
    reportText.textContent = text.replace(/\nHit any key to return to system$/, '');
    reportHelp.textContent = 'The settings file kept in this browser cannot be read.';
    restore.hidden = false;
    report.hidden = false;
  }

  function ended(status) {
    if (ask && (!inSession || !report.hidden)) {
      // The room screen, or the session, says why it ended.
      reportText.textContent = inSession ? 'The session has ended.' : status === 0 ? 'You left the room.' : 'The room could not be joined.';
      reportHelp.textContent = lastLine.replace(/^strandor: /, '');
      restore.hidden = true;
      report.hidden = false;
      online.hidden = true;
      document.getElementById('again').textContent = 'Back to the page';
      return;
    }
    if (!report.hidden) return;
    reportText.textContent = 'The game has ended.';
    reportHelp.textContent = '';
    restore.hidden = status === 0;
    report.hidden = false;
  }

  // ---- touch controls ------------------------------------------------------

  function turnZones() {
    zones.replaceChildren();
    const cycles = ['countdown', 'round', 'paused'].includes(guide.moment) ? ownCycles() : [];
    for (const c of cycles)
      for (const side of ['left', 'right']) {
        const zone = document.createElement('div');
        const press = c[side];
        const label = press.label || HELP_KEYS[c.cycle][side === 'left' ? 0 : 1];
        zone.className = 'zone ' + side;
        zone.dataset.cycle = c.cycle;
        zone.dataset.side = side;
        zone.style.setProperty('--color', c.color);
        const arrow = document.createElement('b'), name = document.createElement('span'), keys = document.createElement('small');
        arrow.textContent = side === 'left' ? '\u21b6' : '\u21b7';
        name.textContent = c.name || 'Cycle ' + c.cycle;
        keys.textContent = (side === 'left' ? 'left ' : 'right ') + label;
        zone.append(arrow, name, keys);
        zone.addEventListener('pointerdown', (e) => {
          e.preventDefault();
          zone.classList.add('down');
          // The round's own keys: its countdown may not have known them yet.
          const now = guide.cycles.find((x) => x.cycle === c.cycle);
          const key = now ? now[side] : press;
          if (key.key) Module.strandor.pressKey(key.key, key.code);
        });
        for (const type of ['pointerup', 'pointercancel', 'pointerleave']) zone.addEventListener(type, () => zone.classList.remove('down'));
        zones.appendChild(zone);
      }
  }

  function setTouch(on) {
    if (touchOn === on) return;
    touchOn = on;
    document.body.classList.toggle('touch', on);
    touch.hidden = !on;
    if (!on) {
      canvas.style.position = canvas.style.left = canvas.style.top = '';
      if (document.activeElement === nameField) nameField.blur();
    }
    fit();
  }

  for (const button of touch.querySelectorAll('[data-pad]')) {
    const control = button.dataset.pad;
    const release = () => {
      button.classList.remove('down');
      Module.strandor.touchPad(control, false);
    };
    button.addEventListener('pointerdown', (e) => {
      e.preventDefault();
      e.stopPropagation();
      button.setPointerCapture(e.pointerId);
      button.classList.add('down');
      Module.strandor.touchPad(control, true);
    });
    for (const type of ['pointerup', 'pointercancel', 'lostpointercapture']) button.addEventListener(type, release);
  }

  // The name as typed into the field, into the game key by key, however the
  // device's keyboard delivers it: a letter, a word at once, a correction.
  let sentName = '';
  nameField.addEventListener('input', () => {
    const now = nameField.value;
    let same = 0;
    while (same < sentName.length && same < now.length && sentName[same] === now[same]) ++same;
    for (let i = same; i < sentName.length; ++i) Module.strandor.pressKey('Backspace', '');
    for (const c of now.slice(same)) Module.strandor.pressKey(c, '');
    sentName = now;
  });
  nameForm.addEventListener('submit', (e) => {
    e.preventDefault();
    Module.strandor.pressKey('Enter', '');
    nameField.value = sentName = '';
  });

  // ---- hints and the guide ----------------------------------------------------

  function at(x, y) {
    return [picture.x + (x + 0.5) * picture.w / 320, picture.y + (y + 0.5) * picture.h / 200];
  }

  function svg(name, attributes, text) {
    const element = document.createElementNS('http://www.w3.org/2000/svg', name);
    for (const [k, v] of Object.entries(attributes)) element.setAttribute(k, v);
    if (text) element.textContent = text;
    return element;
  }

  // At the countdown a ring round each human cycle's start and an arrow from
  // outside the centre block, with its turn keys (on a touch screen its
  // zones light up).
  function countdownMarks() {
    marks.replaceChildren();
    if (guide.moment !== 'countdown') return;
    for (const c of ownCycles()) {
      if (c.x < 0) continue;
      const [x, y] = at(c.x, c.y), scale = picture.w / 320;
      const dx = Math.sign(c.x - 156), dy = Math.sign(c.y - 76), reach = 34 * scale;
      const [lx, ly] = [x + dx * reach, y + dy * reach + (dy ? 0 : -reach * 0.6)];
      marks.append(svg('circle', { cx: x, cy: y, r: Math.max(6, 5 * scale), fill: 'none', stroke: c.color, 'stroke-width': 3 }));
      marks.append(svg('line', { x1: lx, y1: ly, x2: x + dx * 7 * scale, y2: y + dy * 7 * scale - (dy ? 0 : 4 * scale), stroke: c.color, 'stroke-width': 3 }));
      const keys = [c.left.label || HELP_KEYS[c.cycle][0], c.right.label || HELP_KEYS[c.cycle][1]];
      const words = touchOn ? `${c.name}: your zones` : `${c.name}: ${keys[0]} left, ${keys[1]} right`;
      marks.append(svg('text', { x: lx, y: ly - 4, fill: c.color, 'text-anchor': dx > 0 ? 'start' : dx < 0 ? 'end' : 'middle' }, words));
    }
  }

  function hintKept() { return hint.dataset.kept === '1'; }

  function firstVisitHint() {
    let visited = true;
    try { visited = !!localStorage.getItem(VISITED); } catch (e) {}
    if (visited || guide.moment !== 'main-menu' || hint.classList.contains('failed')) return;
    say(touchOn ? 'Tap A to start; cycle 1 turns with the two zones in its colour'
      : 'Enter starts; cycle 1 turns with Q and W');
    hint.dataset.kept = '1';
  }

  function showGuide() {
    const g = guide, m = g.moment;
    const edge = (element, fx, fy) => {
      element.style.left = picture.x + fx * picture.w + 'px';
      element.style.top = picture.y + fy * picture.h + 'px';
    };
    const under = (element, fy) => {
      if (!touchOn || !slot) return edge(element, 0.5, fy);
      element.style.left = slot.x + 'px';
      element.style.top = slot.y + 'px';
    };
    goOn.hidden = !(m === 'go-on' || m === 'paused');
    under(goOn, 1);
    skipIntro.hidden = m !== 'intro' || (inSession && !sessionSeat);
    edge(skipIntro, 1, 1);
    const inRound = ['countdown', 'round', 'paused'].includes(m);
    pad.hidden = inRound || m === 'name-prompt';
    zones.hidden = !inRound;
    zones.classList.toggle('held', m === 'paused');
    for (const zone of zones.children) zone.classList.toggle('lit', m === 'countdown');
    nameForm.hidden = !(touchOn && m === 'name-prompt');
    under(nameForm, 0);
    nameForm.style.transform = slot ? 'translate(-50%, -50%)' : 'translate(-50%, 8px)';
    if (nameForm.hidden && document.activeElement === nameField) nameField.blur();
    countdownMarks();
    firstVisitHint();
  }

  function guideChanged(g) {
    const players = (x) => (['countdown', 'round', 'paused'].includes(x.moment) ? x.cycles.map((c) => c.cycle + c.name + c.color).join() : '');
    const before = players(guide);
    guide = g;
    if (g.moment === 'round') {
      try { localStorage.setItem(VISITED, '1'); } catch (e) {}
      if (!hint.classList.contains('failed')) say('');
    }
    if (g.moment !== 'name-prompt') nameField.value = sentName = '';
    if (players(g) !== before) {
      turnZones();
      if (touchOn) return fit();
    }
    showGuide();
  }

  // Taps that go on: at the end of a round, its standings and the pause.
  stage.addEventListener('pointerdown', (e) => {
    if (!(guide.moment === 'go-on' || guide.moment === 'paused') || e.target.closest('button, input, .zone')) return;
    Module.strandor.touchPad('a', true);
    Module.strandor.touchPad('a', false);
  });
  // A tap acts at once: the first one also brings the controls, which move things.
  skipIntro.addEventListener('pointerup', () => Module.strandor.skipIntro());
  skipIntro.addEventListener('click', () => Module.strandor.skipIntro());
  // Once the tap is over, so that it still lands where it was aimed.
  window.addEventListener('pointerup', (e) => { if (e.pointerType === 'touch') setTimeout(() => setTouch(true)); }, true);
  if (window.matchMedia && matchMedia('(hover: none) and (pointer: coarse)').matches) {
    document.body.classList.add('touch-only');
    say('Tap the screen for its controls.');
  }

  // ---- online play -------------------------------------------------------------

  // The page asks for a session by its address: /CODE or ?room=CODE joins,
  // ?watch=CODE watches, ?online=create makes a room. The game reads the
  // ask as it starts (Module.page.onlineAsk), so a choice made here loads
  // the page again at the ask's address; the name is kept in the storage.
  const NAME = 'strandor/name';
  const online = document.getElementById('online');
  const chooser = document.getElementById('chooser');
  const room = document.getElementById('room');
  const nameInput = document.getElementById('online-name');
  const codeInput = document.getElementById('room-code');
  const roomStart = document.getElementById('room-start');
  const downloadReplay = document.getElementById('download-replay');
  const leaveSession = document.getElementById('leave-session');
  const query = new URLSearchParams(location.search);
  const codeOf = (text) => (/^[A-Za-z]{6}$/.test(text || '') ? text.toUpperCase() : '');
  const linked = codeOf(location.pathname.slice(1)) || codeOf(query.get('room'));
  const ask = query.get('online') === 'create' ? { role: 'create', code: '' }
    : codeOf(query.get('watch')) ? { role: 'watch', code: codeOf(query.get('watch')) }
    : linked ? { role: 'join', code: linked } : null;
  let lastLine = '';

  function storedName() {
    try { return localStorage.getItem(NAME) || ''; } catch (e) { return ''; }
  }

  // Printable ASCII, as the room takes names.
  function cleanName(text) {
    return text.replace(/[^\x20-\x7e]/g, '').trim().slice(0, 16);
  }

  // Pads need a secure context: https, or this very machine.
  for (const line of document.querySelectorAll('.insecure')) {
    line.textContent = 'This page came over plain http from another machine: the browser gives pads only to a page ' +
      'over https or on localhost. Keys, touch and sound work.';
    line.hidden = window.isSecureContext !== false;
  }

  function go(kind, code) {
    const name = cleanName(nameInput.value) || 'Player';
    try { localStorage.setItem(NAME, name); } catch (e) {}
    // A test's address keeps its test hooks.
    const test = query.has('test') ? '&test' : '';
    if (kind === 'create') location.href = '/?online=create' + test;
    else if (!codeOf(code)) say('A room\'s code is six letters.', true);
    else if (kind === 'watch') location.href = '/?watch=' + codeOf(code) + test;
    else location.href = '/' + codeOf(code) + (test ? '?test' : '');
  }

  function showChooser(code = '') {
    nameInput.value = storedName();
    codeInput.value = code;
    chooser.hidden = false;
    room.hidden = true;
    online.hidden = false;
    (nameInput.value ? codeInput : nameInput).focus();
  }

  function leave() { location.href = '/' + (query.has('test') ? '?test' : ''); }

  // The room as the game has it (platform/web/room.cpp).
  function showRoom(r) {
    if (r.stage === 'session') {
      inSession = true;
      sessionSeat = r.watching ? 0 : r.seat;
      online.hidden = true;
      downloadReplay.hidden = false;
      leaveSession.hidden = false;
      return;
    }
    if (inSession) return;
    chooser.hidden = true;
    room.hidden = false;
    online.hidden = false;
    const title = document.getElementById('room-title'), link = document.getElementById('room-link');
    const says = document.getElementById('room-says'), list = document.getElementById('room-players');
    const host = r.seat === 1 && !r.watching;
    title.textContent = r.code ? `Room ${r.code}` : 'Joining the room \u2026';
    link.replaceChildren();
    if (r.code) {
      const a = document.createElement('a');
      a.href = a.textContent = `${location.origin}/${r.code}`;
      link.append('Others join at ', a, ' (or with the code in "Play online")');
    }
    list.replaceChildren(...r.players.map((p) => {
      const item = document.createElement('li');
      item.dataset.seat = p.seat;
      item.textContent = `${p.name}${p.seat === 1 ? ' (host)' : ''}${p.seat === r.seat && !r.watching ? ' (you)' : ''}` +
        (p.ms ? ` \u2014 ${p.ms} ms` : '');
      return item;
    }));
    const watching = r.watchers ? ` ${r.watchers} watching.` : '';
    if (r.stage === 'refused' || r.stage === 'closed' || r.stage === 'ended') says.textContent = r.why;
    else if (r.watching) says.textContent = 'You watch when the host starts.' + watching;
    else if (host) says.textContent = 'Start (or Enter) when everyone is in.' + watching;
    else says.textContent = 'Waiting for the host to start.' + watching;
    roomStart.hidden = !host || r.stage !== 'lobby';
  }

  function downloadSessionReplay() {
    const bytes = Module.strandor.sessionReplay();
    if (!bytes) return;
    const a = document.createElement('a');
    a.href = URL.createObjectURL(new Blob([bytes], { type: 'application/octet-stream' }));
    a.download = 'session.replay';
    document.body.appendChild(a);
    a.click();
    a.remove();
    setTimeout(() => URL.revokeObjectURL(a.href), 1000);
  }

  document.getElementById('play-online').addEventListener('click', () => (inSession ? null : showChooser()));
  document.getElementById('create-room').addEventListener('click', () => go('create'));
  document.getElementById('watch-room').addEventListener('click', () => go('watch', codeInput.value));
  chooser.addEventListener('submit', (e) => {
    e.preventDefault();
    go('join', codeInput.value);
  });
  document.getElementById('chooser-close').addEventListener('click', () => { online.hidden = true; });
  // The host's Enter in the room screen, as the window's.
  roomStart.addEventListener('click', () => Module.strandor.pressKey('Enter', 'Enter'));
  document.getElementById('room-leave').addEventListener('click', leave);
  leaveSession.addEventListener('click', leave);
  downloadReplay.addEventListener('click', downloadSessionReplay);
  // A link without a name yet asks for one first.
  if (ask && ask.role !== 'create' && !storedName()) showChooser(ask.code);
  else if (ask) showRoom({ stage: 'hello', code: '', seat: 0, watching: ask.role === 'watch', players: [], watchers: 0, why: '' });

  document.getElementById('fullscreen').addEventListener('click', toggleFullscreen);
  document.getElementById('download').addEventListener('click', download);
  upload.addEventListener('change', uploaded);
  restore.addEventListener('click', () => {
    Module.strandor.forgetSettingsFile();
    location.reload();
  });
  document.getElementById('again').addEventListener('click', () => (ask ? leave() : location.reload()));
  window.addEventListener('resize', fit);
  document.addEventListener('fullscreenchange', fit);
  fit();

  window.Module = {
    canvas: canvas,
    // The program's lines (a session's end, a refusal) for the page to show.
    printErr(text) {
      lastLine = text;
      console.warn(text);
    },
    page: {
      // "ROLE\nURL\nCODE\nNAME" when the address asks for a session, else ''.
      onlineAsk() {
        if (!ask || (ask.role !== 'create' && !storedName())) return '';
        const server = `${location.protocol === 'https:' ? 'wss' : 'ws'}://${location.host}`;
        return [ask.role, server, ask.code, cleanName(storedName()) || 'Player'].join('\n');
      },
      room: showRoom,
      note(text) { say(text, true); },
      toggleFullscreen: toggleFullscreen,
      showReport: showReport,
      ended: ended,
      audioStarted() { if (!hint.classList.contains('failed') && !hintKept()) say('Sound is on.'); },
      storageFailed(why) { say('Settings cannot be kept in this browser: ' + why + '.', true); },
      guide: guideChanged,
      // A key of a real keyboard: the touch controls make way for it.
      keyPressed(e) { if (e.isTrusted) setTouch(false); },
    },
  };
})();
