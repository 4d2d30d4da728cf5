// The page around the game's canvas: its size, fullscreen, the settings file
// to download and upload, and what shows when the game stops.
(function () {
  const stage = document.getElementById('stage');
  const canvas = document.getElementById('screen');
  const hint = document.getElementById('hint');
  const report = document.getElementById('report');
  const reportText = document.getElementById('report-text');
  const reportHelp = document.getElementById('report-help');
  const restore = document.getElementById('restore');
  const upload = document.getElementById('upload');

  // The largest 4:3 rectangle in the stage, in device pixels, so the game's
  // scaler (not the browser's) makes every pixel of the picture.
  function fit() {
    const ratio = window.devicePixelRatio || 1;
    let width = stage.clientWidth, height = stage.clientHeight;
    if (width * 3 > height * 4) width = Math.floor(height * 4 / 3);
    else height = Math.floor(width * 3 / 4);
    const w = Math.max(1, Math.round(width * ratio)), h = Math.max(1, Math.round(height * ratio));
    canvas.style.width = w / ratio + 'px';
    canvas.style.height = h / ratio + 'px';
    if (canvas.width !== w || canvas.height !== h) {
      canvas.width = w;
      canvas.height = h;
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
    if (!report.hidden) return;
    reportText.textContent = 'The game has ended.';
    reportHelp.textContent = '';
    restore.hidden = status === 0;
    report.hidden = false;
  }

  document.getElementById('fullscreen').addEventListener('click', toggleFullscreen);
  document.getElementById('download').addEventListener('click', download);
  upload.addEventListener('change', uploaded);
  restore.addEventListener('click', () => {
    Module.strandor.forgetSettingsFile();
    location.reload();
  });
  document.getElementById('again').addEventListener('click', () => location.reload());
  window.addEventListener('resize', fit);
  document.addEventListener('fullscreenchange', fit);
  fit();

  window.Module = {
    canvas: canvas,
    page: {
      toggleFullscreen: toggleFullscreen,
      showReport: showReport,
      ended: ended,
      audioStarted() { if (!hint.classList.contains('failed')) say('Sound is on.'); },
      storageFailed(why) { say('Settings cannot be kept in this browser: ' + why + '.', true); },
    },
  };
})();
