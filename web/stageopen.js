// The page's side of the stage's worker (stageworker.js): a stage of the
// player's own is unpacked and checked there, off the page's thread, within
// LIMITS.openMs; the page takes its answer, its steps or its refusal.
'use strict';

(function () {
  const { LIMITS, StageError, refuse, shownSource } = self.jogoStages;

  // A stage of the player's own, unpacked and checked in a worker of its own
  // (stageworker.js), which then ends, and its memory with it: a promise of
  // {name, files, check}, `check` the page's pixel budget and the stage
  // checker's report ({fits, errors, lines}); a refusal as a StageError with
  // the same line as ever. The worker's steps go to onStep('unpack' or
  // 'check'). The stage's bytes are handed over, not copied.
  //
  // The worker has LIMITS.openMs to answer, from its start: past that it is
  // ended and the stage refused. A stage within the limits opens in a few
  // seconds on a slow phone (docs/developers.md says how that was measured);
  // a stage built to keep the worker busy (or a browser that never starts
  // it) does not hold the page on "Unpacking the stage…" for ever.
  function openInWorker(s, onStep) {
    return new Promise((resolve, reject) => {
      let worker;
      const from = shownSource(s.source);
      try {
        worker = new Worker('stageworker.js');
      } catch (error) {
        refuse(`${from}: this browser cannot open a stage (no workers: ${error.message})`);
      }
      const limit = setTimeout(() => {
        worker.terminate();
        const seconds = LIMITS.openMs / 1000;
        reject(new StageError(`${from}: took more than ${seconds} s to unpack and check; ` +
                              `a stage must open in at most ${seconds} s`));
      }, LIMITS.openMs);
      worker.onmessage = (event) => {
        const answer = event.data;
        if (answer.step) {
          onStep(answer.step);
          return;
        }
        clearTimeout(limit);
        worker.terminate();
        if (answer.refused !== undefined) {
          reject(new StageError(answer.refused));
        } else {
          resolve({ name: s.name, files: answer.files, check: answer.check, url: s.url,
                    zipParts: answer.zipParts });
        }
      };
      worker.onerror = (event) => {
        event.preventDefault();
        clearTimeout(limit);
        worker.terminate();
        reject(new StageError(`${from}: could not be opened (${event.message || 'the ' +
                              'worker that opens stages would not start'})`));
      };
      const bytes = s.zipParts || (s.zip ? [s.zip] : s.folder.map(([, b]) => b));
      worker.postMessage(s, Array.from(new Set(bytes.map((b) => b.buffer))));
    });
  }

  Object.assign(self.jogoStages, { openInWorker });
})();
