// The image decoder starts before the rest of the page, so that it is ready
// for the stage's background as soon as the stage is here (page.js takes it
// over). A file of its own, not a script in index.html: the page's
// Content-Security-Policy runs no inline script.
'use strict';

window.jogoImageDecoder = (function () {
  try {
    const worker = new Worker('jogo-decoder.js');
    worker.addEventListener('error', function () {
      worker.broken = true;
    });
    return worker;
  } catch (error) {
    return null;
  }
})();
