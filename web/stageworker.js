// Opens a stage of the player's own off the page's thread (stageopen.js
// starts one such worker per stage, and ends it after its answer): unpacks
// the kept or downloaded stage by the page's rules (stagerules.js,
// stageunpack.js), then runs the game's own checks on it in the game's
// module (jogo.js, loaded here too): the pixel budget from the images'
// headers (jogo_stage_fits), then the stage checker (jogo_check_stage), whose
// lines are jogo-check's. Whatever decoding the checker does costs this
// worker's memory, which goes with it.
//
// Its message is the stage ({name, source, zip}, {name, source, zipParts}
// or {name, source, folder}, the bytes handed over); it answers {step: 'unpack' | 'check'} as it goes,
// then once {files, check, zipParts} (the files handed back, the check
// {fits, errors, lines}, a download's bytes handed back) or {refused: line}.
'use strict';

importScripts('stagerules.js', 'stageunpack.js');

const { StageError, stageFiles, mount, shownSource } = self.jogoStages;

// The game's module, started once with no game: its file system and checks.
function startGame() {
  return new Promise((resolve, reject) => {
    self.Module = {
      noInitialRun: true,
      print() {},
      printErr() {},
      onRuntimeInitialized() {
        resolve(self.Module);
      },
      onAbort(what) {
        reject(new Error(String(what)));
      },
    };
    importScripts('jogo.js');
  });
}

// The page's pixel budget, then the checker, on the stage's files.
async function check(files) {
  const game = await startGame();
  mount(game.FS, { files });
  const report = () => game.ccall('jogo_check_report', 'string', [], []).trimEnd();
  if (game.ccall('jogo_stage_fits', 'number', [], []) !== 0) {
    return { fits: false, errors: true, lines: [report()] };
  }
  const status = game.ccall('jogo_check_stage', 'number', [], []);
  return { fits: true, errors: status !== 0, lines: report().split('\n') };
}

self.onmessage = async (event) => {
  const stage = event.data;
  try {
    self.postMessage({ step: 'unpack' });
    const files = stageFiles(stage);
    self.postMessage({ step: 'check' });
    const checked = await check(files);
    const buffers = new Set(Object.values(files).map((bytes) => bytes.buffer));
    // A download's bytes go back too, for the page to keep for offline play
    // once the check has passed.
    const zipParts = stage.zipParts || null;
    for (const part of zipParts || []) {
      buffers.add(part.buffer);
    }
    self.postMessage({ files, check: checked, zipParts }, Array.from(buffers));
  } catch (error) {
    self.postMessage({ refused: error instanceof StageError ? error.message
                                : `${shownSource(stage.source)}: could not be opened (${error.message || error})` });
  }
};
