// The stage this page plays: the shipped one (its data package), or a
// player's own, read from a .zip (opened, dropped, or linked as
// index.html?stage=URL) or from a folder (chosen or dropped), kept in the
// browser (IndexedDB) across the reload that starts it. Begun as this
// script runs, the last of the stage's files in the page's head; page.js
// writes it into the game's file system (stageunpack.js's mount) and plays
// it. A stage of the player's own is unpacked and checked off the page's
// thread (stageopen.js), so the page answers throughout, however large or
// hostile the zip.
'use strict';

(function () {
  const { refuse, kept, download, openInWorker, shipped, decodeAhead } = self.jogoStages;

  // The stage the page's address asks for: null (the shipped stage), or a
  // promise of {name, files: {path: bytes}, check}. A download reports its
  // bytes to onProgress(bytes, total), total 0 when the server does not say;
  // the worker's steps then to onProgress(0, 0, step).
  function requested(onProgress) {
    const query = new URLSearchParams(location.search);
    let stage = null;
    if (query.has('stage')) {
      stage = download(query.get('stage'), onProgress);
    } else if (query.has('opened')) {
      stage = kept().then((s) => s || refuse('No stage is opened in this browser any more'));
    } else {
      return null;
    }
    return stage.then((s) => openInWorker(s, (step) => onProgress(0, 0, step)));
  }

  // The stage this page plays, begun as this script runs (in the page's
  // head, before anything else but the decoder and the stage's other
  // files): {own, files, follow}.
  // `files` is the promise of {name, files}, with `check` for a player's own
  // (`own`: checked before it plays); follow(fn) has fn(bytes, total, step)
  // told of its download (step undefined) and of its worker's steps
  // ('unpack', 'check'; bytes and total 0) from then on, the latest report at
  // once. Null on a page opened from a file, which may fetch nothing.
  function begin() {
    if (location.protocol === 'file:') {
      return null;
    }
    let listener = () => {};
    let latest = null;
    const report = (...progress) => {
      latest = progress;
      listener(...progress);
    };
    const wanted = requested(report);
    const files = wanted || shipped(report);
    files.then(decodeAhead, () => {}); // a refusal is the page's to say
    return {
      own: wanted !== null,
      files,
      follow(fn) {
        listener = fn;
        if (latest) {
          fn(...latest);
        }
      },
    };
  }

  self.jogoStages.begun = begin();
})();
