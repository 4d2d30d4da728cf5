// The page's side of the browser backend: the game's waits, the canvas, key
// events, pads, Web Audio, a hidden tab or a page without the focus, and
// STRANDOR.CFG kept in the browser's storage. Runs inside the generated module
// (--pre-js); the page around it (web/page.js) shows reports and offers the
// settings file through Module.page.

Module.strandor = (function () {
  const FOLDER = '/strandor';
  const FILE = FOLDER + '/STRANDOR.CFG';
  const STORED = 'strandor/STRANDOR.CFG';
  const SESSION_REPLAY = FOLDER + '/session.replay';
  const AUDIO_BUFFER = 1024;
  // Silent this long, the audio device rests until the next tone.
  const AUDIO_REST_SECONDS = 1;
  const PAD_INDICES = 8;
  // The pad rules' controls (PadControl in platform/input/input.h) that the touch pad has.
  const TOUCH_PAD = { up: 0, down: 1, left: 2, right: 3, a: 4, b: 5, back: 6, start: 7 };
  const TOUCH_REPEAT_MS = 20;
  const page = Module.page || {};
  let ready = false;
  let running = false;  // the module's functions can be called, also once the game ended
  let context = null;
  let image = null;
  let roundHeld = false;
  let audioResting = false;
  let silentSamples = 0;
  let padsSeen = false;
  let sleeping = null;  // the game's wait: { wake, atFrame }
  let sleepTimer = 0;
  let frameAsked = false;
  let touchHeld = 0;  // touch pad controls held down
  let touchRepeat = 0;
  let lastGuide = null;
  const links = new Map();  // the game's WebSockets by id: platform/web/link.cpp
  let nextLink = 1;

  // Bytes kept as a string of char codes 0..255: any file survives the trip.
  function bytesToText(bytes) {
    let text = '';
    for (let i = 0; i < bytes.length; i += 4096)
      text += String.fromCharCode.apply(null, bytes.subarray(i, i + 4096));
    return text;
  }

  // A character beyond 255 (storage edited by hand) stands for its UTF-8
  // bytes, as an editor would save it.
  function textToBytes(text) {
    if (/[^\x00-\xff]/.test(text)) {
      const out = [], utf8 = new TextEncoder();
      for (const c of text) {
        if (c.codePointAt(0) < 256) out.push(c.codePointAt(0));
        else out.push(...utf8.encode(c));
      }
      return Uint8Array.from(out);
    }
    const bytes = new Uint8Array(text.length);
    for (let i = 0; i < text.length; ++i) bytes[i] = text.charCodeAt(i);
    return bytes;
  }

  // A report's bytes as text for the page: UTF-8 where they are that, else
  // each byte as the character storage keeps it; bytes that show nothing
  // keep the game's escape.
  function textOf(bytes) {
    const utf8 = new TextDecoder('utf-8', { fatal: true });
    let text = '';
    for (let i = 0; i < bytes.length;) {
      const b = bytes[i];
      const length = b >= 0xf0 ? 4 : b >= 0xe0 ? 3 : b >= 0xc2 ? 2 : 1;
      if (length > 1) {
        try {
          text += utf8.decode(bytes.subarray(i, i + length));
          i += length;
          continue;
        } catch (e) {}
      }
      const hidden = (b < 32 && b !== 10) || (b >= 127 && b < 160);
      text += hidden ? '\\x' + b.toString(16).toUpperCase().padStart(2, '0') : String.fromCharCode(b);
      ++i;
    }
    return text;
  }

  // '' when kept, else why not.
  function store(bytes) {
    try {
      localStorage.setItem(STORED, bytesToText(bytes));
      return '';
    } catch (e) {
      return e && e.name === 'QuotaExceededError' ? "the browser's storage for this page is full" : String(e);
    }
  }

  function storeOrSay(bytes) {
    const failed = store(bytes);
    if (failed && page.storageFailed) page.storageFailed(failed);
  }

  function sizeText(bytes) {
    return bytes < 1 << 20 ? Math.ceil(bytes / 1024) + ' KiB' : (bytes / (1 << 20)).toFixed(1) + ' MiB';
  }

  function sizeRefusal(size) {
    const limit = _web_settings_limit();
    return size > limit ? `it is ${sizeText(size)}, and the game reads at most ${sizeText(limit)} of a settings file` : '';
  }

  // Why the game would not take `bytes` as its settings file, in its
  // reader's words; '' when it would.
  function settingsRefusal(bytes) {
    const tooLarge = sizeRefusal(bytes.length);
    if (tooLarge) return tooLarge;
    const at = _web_settings_buffer(bytes.length);  // may move HEAPU8
    HEAPU8.set(bytes, at);
    const verdict = _web_settings_check();
    if (verdict === 2) return 'it is a replay, not a settings file';
    if (verdict === 0) return '';
    const why = _web_settings_problem();
    return 'the game cannot read it: ' + textOf(HEAPU8.slice(why, why + _web_settings_problem_bytes()));
  }

  function stored() {
    try {
      const text = localStorage.getItem(STORED);
      return text === null ? null : textToBytes(text);
    } catch (e) {
      return null;
    }
  }

  // The game saves into a temporary file of its own and renames it over the
  // old one: the rename is the moment a save is complete, so it goes to storage then.
  function keepSavesInStorage() {
    const rename = FS.rename;
    FS.rename = function (from, to) {
      rename(from, to);
      if (FS.lookupPath(to).path === FILE) storeOrSay(FS.readFile(FILE));
    };
  }

  function settingsFromStorage() {
    FS.mkdir(FOLDER);
    FS.chdir(FOLDER);
    keepSavesInStorage();
    const kept = stored();
    if (kept) {
      FS.writeFile(FILE, kept);
      return;
    }
    // A first visit starts with the shipped file from the page's folder.
    addRunDependency('shipped settings');
    fetch('STRANDOR.CFG', { cache: 'no-store' })
      .then((r) => (r.ok ? r.arrayBuffer() : Promise.reject(new Error(r.statusText))))
      .then((buffer) => {
        const bytes = new Uint8Array(buffer);
        FS.writeFile(FILE, bytes);
        storeOrSay(bytes);
      })
      .catch(() => {})  // no file then: the game reports "File not found"
      .finally(() => removeRunDependency('shipped settings'));
  }

  function modifiers(e) {
    return (e.altKey ? 1 : 0) | (e.ctrlKey ? 2 : 0) | (e.metaKey ? 4 : 0) |
      (e.getModifierState && e.getModifierState('AltGraph') ? 8 : 0) | (e.shiftKey ? 16 : 0) |
      (e.repeat ? 32 : 0);
  }

  // A press as the game's keyboard takes it; 0, 1 or 2 as web_key_down says.
  function press(key, code, mods) {
    // No ccall here: it mistakes a call made while the game sleeps for one
    // that went asynchronous.
    stringToUTF8(key, _web_key_field(), _web_field_bytes());
    stringToUTF8(code, _web_code_field(), _web_field_bytes());
    const use = _web_key_down(mods);
    // The game takes the key now, not at its next refresh.
    wakeGame();
    return use;
  }

  function keyDown(e) {
    startAudio();
    // A text field of the page types into the game its own way, while it shows.
    const field = e.target && e.target.closest && e.target.closest('input');
    if (!ready || (field && field.offsetParent)) return;
    if (page.keyPressed) page.keyPressed(e);
    const use = press(e.key || '', e.code || '', modifiers(e));
    if (use !== 0) {
      e.preventDefault();
      if (use === 2 && !e.repeat && page.toggleFullscreen) page.toggleFullscreen();
    }
  }

  function touchPad(control, pressed) {
    const bit = 1 << TOUCH_PAD[control];
    if (!ready || TOUCH_PAD[control] === undefined || !!(touchHeld & bit) === pressed) return;
    touchHeld = pressed ? touchHeld | bit : touchHeld & ~bit;
    _web_touch_pad(TOUCH_PAD[control], pressed ? 1 : 0, performance.now());
    // A held direction repeats as a real pad's does, by the pad rules' clock.
    clearInterval(touchRepeat);
    if (touchHeld & 15) touchRepeat = setInterval(() => { _web_touch_repeat(performance.now()); wakeGame(); }, TOUCH_REPEAT_MS);
    wakeGame();
  }

  // Hands the speaker `count` samples; rests the device after a long silence.
  function render(count, samples) {
    const silent = _web_audio_render(count);
    const out = HEAPF32.slice(samples, samples + count);
    silentSamples = silent ? silentSamples + count : 0;
    if (silentSamples >= AUDIO_REST_SECONDS * context.sampleRate && !audioResting) {
      audioResting = true;
      context.suspend();
    }
    return out;
  }

  // The speaker's side of an AudioWorklet: it plays the samples the page
  // hands it and asks for more while it still holds one buffer, so that, as
  // with a script processor, one buffer plays while the next is made.
  function speakerProcessor(buffer) {
    class Speaker extends AudioWorkletProcessor {
      constructor() {
        super();
        this.chunks = [];
        this.offset = 0;
        this.queued = 0;
        this.asked = false;
        this.port.onmessage = (e) => {
          this.chunks.push(e.data);
          this.queued += e.data.length;
          this.asked = false;
        };
      }
      process(inputs, outputs) {
        const out = outputs[0][0];
        let i = 0;
        while (i < out.length && this.chunks.length) {
          const chunk = this.chunks[0], n = Math.min(out.length - i, chunk.length - this.offset);
          out.set(chunk.subarray(this.offset, this.offset + n), i);
          i += n;
          this.offset += n;
          this.queued -= n;
          if (this.offset === chunk.length) {
            this.chunks.shift();
            this.offset = 0;
          }
        }
        out.fill(0, i);
        if (this.queued <= buffer && !this.asked) {
          this.asked = true;
          this.port.postMessage(buffer);
        }
        return true;
      }
    }
    registerProcessor('strandor-speaker', Speaker);
  }

  function speakerNode(samples) {
    const node = new AudioWorkletNode(context, 'strandor-speaker', { numberOfInputs: 0, outputChannelCount: [1] });
    node.port.onmessage = (e) => {
      const out = render(e.data, samples);
      node.port.postMessage(out, [out.buffer]);
    };
    return node;
  }

  // Where the page is not a secure context (plain http on a local network)
  // there is no AudioWorklet: the older script processor plays then.
  function scriptNode(samples) {
    const node = context.createScriptProcessor(AUDIO_BUFFER, 0, 1);
    node.onaudioprocess = (e) => {
      const out = e.outputBuffer.getChannelData(0);
      out.set(render(out.length, samples));
    };
    return node;
  }

  function connect(node) {
    node.connect(context.destination);
    if (context.state !== 'running') context.resume();
    if (!audioRuns()) context.suspend();
    if (page.audioStarted) page.audioStarted();
  }

  // Browsers let a page make sound only after a key, a click or a tap.
  function startAudio() {
    if (context || !ready) return;
    const Context = window.AudioContext || window.webkitAudioContext;
    if (!Context) return;
    try {
      context = new Context({ latencyHint: 'interactive' });
      const samples = _web_audio_open(context.sampleRate, AUDIO_BUFFER) >> 2;
      if (!context.audioWorklet || !window.AudioWorkletNode) return connect(scriptNode(samples));
      const source = `(${speakerProcessor})(${AUDIO_BUFFER});`;
      const url = URL.createObjectURL(new Blob([source], { type: 'text/javascript' }));
      context.audioWorklet.addModule(url).then(() => connect(speakerNode(samples)), () => connect(scriptNode(samples)))
        .finally(() => URL.revokeObjectURL(url));
    } catch (e) {
      context = null;  // no sound then; the game keeps its time
    }
  }

  // Silent while nobody can see the page and while a round is held.
  function audioRuns() {
    return !document.hidden && !roundHeld;
  }

  function audioChanged() {
    if (!context) return;
    audioResting = false;
    silentSamples = 0;
    if (audioRuns()) context.resume();
    else context.suspend();
  }

  // Hidden, or the focus gone elsewhere: a round is held then.
  function pageLeft() {
    if (ready) _web_page_left();
    wakeGame();
  }

  function visibilityChanged() {
    audioChanged();
    if (document.hidden) pageLeft();
    else wakeGame();
  }

  // Snapshots of the pads in the "standard" mapping; pads the browser cannot
  // map are left out, as the window leaves out pads SDL has no mapping for.
  // They are read only once the browser has told of a pad: a page without
  // pads spends nothing on them.
  function pollPads() {
    if (!ready || !navigator.getGamepads || !padsSeen) return;
    let pads;
    try {
      pads = navigator.getGamepads() || [];
    } catch (e) {
      return;
    }
    const ms = performance.now();
    for (let i = 0; i < PAD_INDICES; ++i) {
      const pad = pads[i];
      if (!pad || !pad.connected || pad.mapping !== 'standard') {
        _web_pad_read(i, 0, 0, 0, 0, ms);
        continue;
      }
      padsSeen = true;
      let buttons = 0;
      for (let b = 0; b < Math.min(pad.buttons.length, 32); ++b)
        if (pad.buttons[b].pressed) buttons |= 1 << b;
      stringToUTF8(pad.id || '', _web_pad_identity_field(), _web_pad_identity_bytes());
      _web_pad_read(i, 1, buttons, Number(pad.axes[0]) || 0, Number(pad.axes[1]) || 0, ms);
    }
    _web_pads_read(ms);
  }

  // Frames only when there is something to draw: each costs the browser a
  // composited frame, drawn or not.
  function askFrame() {
    if (frameAsked) return;
    frameAsked = true;
    requestAnimationFrame(animationFrame);
  }

  function animationFrame() {
    frameAsked = false;
    if (!ready) return;
    pollPads();
    // The passes up to now run first, so the frame shows where the game is.
    if (sleeping && sleeping.atFrame) wakeGame();
    const canvas = Module.canvas;
    if (ready && canvas && _web_frame(canvas.width, canvas.height)) askFrame();
  }

  function wakeGame() {
    const waiting = sleeping;
    if (!waiting) return;
    sleeping = null;
    clearTimeout(sleepTimer);
    waiting.wake();
  }

  // A link to a rooms server: binary messages, whole and in order, each
  // handed to the game as it asks (nothing here reads them). Sends before
  // the handshake wait for it; a message or the close wakes the game's wait.
  function linkOpen(url) {
    const id = nextLink++;
    const link = { socket: null, inbox: [], early: [], status: 0, why: '', opened: false };
    links.set(id, link);
    const closed = (why) => {
      if (link.status === 2) return;
      link.status = 2;
      link.why = why;
      wakeGame();
    };
    try {
      link.socket = new WebSocket(url);
    } catch (e) {
      closed(`cannot open ${url}: ${e.message || e}`);
      return id;
    }
    const socket = link.socket;
    socket.binaryType = 'arraybuffer';
    socket.onopen = () => {
      link.status = 1;
      link.opened = true;
      for (const m of link.early) socket.send(m);
      link.early = [];
      wakeGame();
    };
    socket.onmessage = (e) => {
      // The rooms server sends binary messages only; text would be no message of the game's.
      link.inbox.push(e.data instanceof ArrayBuffer ? new Uint8Array(e.data) : new Uint8Array(0));
      wakeGame();
    };
    socket.onclose = (e) => {
      const reason = e.reason ? `: ${e.reason}` : '';
      closed(link.opened ? `the rooms server closed the link (${e.code}${reason})`
        : `cannot reach the rooms server at ${url}`);
    };
    return id;
  }

  function testHooks() {
    const query = location.search;
    if (!/[?&]test(&|=|$)/.test(query)) return;
    if (!ccall('web_test_set_up', 'number', ['string'], [query.slice(1)]))
      throw new Error('test script not understood: ' + query);
  }

  Module.preRun = [].concat(Module.preRun || [], settingsFromStorage);
  Module.onRuntimeInitialized = function () {
    running = true;
    testHooks();
    ready = true;
    askFrame();
  };
  window.addEventListener('keydown', keyDown);
  for (const type of ['mousedown', 'touchstart', 'touchend', 'pointerup'])
    window.addEventListener(type, startAudio, { passive: true });
  document.addEventListener('visibilitychange', visibilityChanged);
  window.addEventListener('blur', pageLeft);
  window.addEventListener('gamepadconnected', () => {
    padsSeen = true;
    wakeGame();
  });
  // The page's own code sizes the canvas on these, which clears it.
  window.addEventListener('resize', askFrame);
  document.addEventListener('fullscreenchange', askFrame);

  return {
    // The game's wait (platform/web/wait.js): it ends after `ms`, at a key,
    // when the tab hides or shows, and with `atFrame` at the next animation
    // frame; `draw` asks for a frame to show what changed.
    wait(ms, atFrame, draw, wake) {
      sleeping = { wake, atFrame };
      sleepTimer = setTimeout(wakeGame, ms);
      if (atFrame || draw) askFrame();
    },
    putRows(picture, width, height, x, y, columns, rows) {
      const ctx = Module.canvas.getContext('2d', { alpha: false });
      const bytes = width * height * 4;
      if (!image || image.width !== width || image.height !== height || image.data.buffer !== HEAPU8.buffer ||
          image.data.byteOffset !== picture) {
        image = new ImageData(new Uint8ClampedArray(HEAPU8.buffer, picture, bytes), width, height);
      }
      ctx.putImageData(image, 0, 0, x, y, columns, rows);
    },
    clearCanvas() {
      const canvas = Module.canvas;
      const ctx = canvas.getContext('2d', { alpha: false });
      ctx.fillStyle = '#000';
      ctx.fillRect(0, 0, canvas.width, canvas.height);
    },
    readPads() {
      pollPads();
    },
    // What the page around the picture is to show now (platform/web/dom/play_guide.h).
    guide(json) {
      lastGuide = JSON.parse(json);
      if (page.guide) page.guide(lastGuide);
    },
    lastGuide() {
      return lastGuide;
    },
    // A touch control: a key at its place, as a keyboard presses it, or a
    // control of the touch pad ('up', 'a', 'start', ...) going down or up.
    pressKey(key, code) {
      startAudio();
      if (ready) press(key, code, 0);
    },
    touchPad(control, pressed) {
      startAudio();
      touchPad(control, pressed);
    },
    skipIntro() {
      if (ready && _web_skip_intro()) wakeGame();
    },
    // What the page's address asks of online play (web/page.js), read as the game starts.
    onlineAsk() {
      return page.onlineAsk ? page.onlineAsk() : '';
    },
    // The room for the page's room screen (platform/web/room.cpp).
    room(json) {
      if (page.room) page.room(JSON.parse(json));
    },
    note(text) {
      if (page.note) page.note(text);
    },
    // The session's replay as written so far (platform/web/online.cpp), or null.
    sessionReplay() {
      try {
        return FS.readFile(SESSION_REPLAY);
      } catch (e) {
        return null;
      }
    },
    linkOpen,
    linkSend(id, bytes) {
      const link = links.get(id);
      if (!link || link.status === 2) return false;
      if (link.status === 0) link.early.push(bytes);
      else link.socket.send(bytes);
      return true;
    },
    linkNextSize(id) {
      const link = links.get(id);
      return link && link.inbox.length ? link.inbox[0].length : -1;
    },
    linkTake(id) {
      return links.get(id).inbox.shift();
    },
    linkStatus(id) {
      const link = links.get(id);
      return link ? link.status : 2;
    },
    linkWhy(id) {
      const link = links.get(id);
      return link ? link.why : 'no such link';
    },
    linkClose(id) {
      const link = links.get(id);
      links.delete(id);
      if (link && link.socket && link.status !== 2) link.socket.close(1000);
    },
    holdAudio(held) {
      roundHeld = held;
      audioChanged();
    },
    toneQueued() {
      if (audioResting) audioChanged();
    },
    closeAudio() {
      if (context) context.close();
    },
    showReport(bytes, onScreen) {
      if (page.showReport) page.showReport(textOf(bytes), onScreen);
    },
    ended(status) {
      ready = false;
      if (page.ended) page.ended(status);
    },
    // The settings file as the game has it now, for the page to offer.
    settingsFile() {
      try {
        return FS.readFile(FILE);
      } catch (e) {
        return stored();
      }
    },
    // Why a file of `size` bytes is not even read: '' when it may be.
    sizeRefusal(size) {
      return running ? sizeRefusal(size) : 'the game has not started yet';
    },
    // A file from elsewhere, checked by the game's reader: kept, and read by
    // the game at "Load Config". Returns '' or why it was not taken.
    replaceSettingsFile(bytes) {
      if (!running) return 'the game has not started yet';
      const refused = settingsRefusal(bytes);
      if (refused) return refused;
      const failed = store(bytes);
      if (failed) return failed;
      try {
        FS.writeFile(FILE, bytes);
      } catch (e) {}
      return '';
    },
    // Back to the shipped file at the next start.
    forgetSettingsFile() {
      try {
        localStorage.removeItem(STORED);
      } catch (e) {}
    },
  };
})();
