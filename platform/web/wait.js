// The one wait of the browser backend, linked as a library so that ASYNCIFY
// can unwind the game's own loop here (-sASYNCIFY_IMPORTS=page_wait). The
// page ends the wait (Module.strandor.wait in platform/web/device.js); the
// game then resumes as emscripten_sleep's timer would resume it.
mergeInto(LibraryManager.library, {
  page_wait__deps: ['$callUserCallback'],
  page_wait: function (ms, atFrame, draw) {
    Asyncify.handleSleep((wakeUp) => Module.strandor.wait(ms, !!atFrame, !!draw, () => callUserCallback(wakeUp)));
  },
});
