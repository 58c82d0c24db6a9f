// The page around the game: loading bar, the game's log, its end (game over
// or the error that stopped it), keyboard focus, and a player's own stage
// (stagestart.js begins it; stagechoice.js opens another), checked before it
// plays, and replays (replays.js: the run recorded and offered to save, or a
// replay played back). The game itself is jogo.js and jogo.wasm; the shipped stage's data
// package is jogo.data, indexed by jogo-data.json.
'use strict';

(function () {
  const canvas = document.getElementById('canvas');
  const overlay = document.getElementById('overlay');
  const title = document.getElementById('title');
  const progress = document.getElementById('progress');
  const detail = document.getElementById('detail');
  const errorLines = document.getElementById('error');
  const again = document.getElementById('again');
  const log = document.getElementById('log-lines');
  const checkList = document.getElementById('check-lines');
  const shipped = document.getElementById('shipped');
  const saveReplay = document.getElementById('save-replay');
  const replays = window.jogoReplays;

  // What the page has seen, for anyone who looks (the benchmarks do): when
  // the first frame showed, and for the latest frames when each ended and how
  // long the game worked on it (ms).
  const stats = { firstFrameMs: null, frames: 0, frameAt: [], workMs: [] };
  const KEEP = 20000;
  function remember(list, value) {
    list.push(value);
    if (list.length > 2 * KEEP) {
      list.splice(0, KEEP);
    }
  }
  let phase = 'loading'; // then 'playing', then 'over' or 'failed'
  const errLines = [];
  let lastOutLine = null;

  function show(state, heading) {
    phase = state;
    document.body.dataset.phase = state;
    title.textContent = heading;
    overlay.hidden = state === 'playing';
    progress.hidden = state !== 'loading';
  }

  function addLogLine(line, stream) {
    const row = document.createElement('div');
    row.className = stream;
    row.textContent = line;
    log.appendChild(row);
  }

  // The game stopped on its own error: its lines on standard error, or, when
  // it wrote none there (the frame table reports on standard output), the
  // last line it wrote at all. `advice` replaces the offer of a reload
  // where one cannot help.
  function fail(heading, lines, advice) {
    if (phase === 'over' || phase === 'failed') {
      return;
    }
    show('failed', heading);
    window.jogoStages.forgetAhead();
    errorLines.textContent = lines.map(window.jogoStages.plainLine).join('\n');
    errorLines.hidden = lines.length === 0;
    detail.textContent = advice || 'Reload the page to try again.';
    again.textContent = 'Reload';
    again.hidden = Boolean(advice);
    if (!advice) {
      again.focus();
    }
  }

  // A stage of the player's own that cannot be played: the reason, with no
  // reload (it would meet the same stage) but the way to another stage.
  function failStage(heading, lines, advice) {
    fail(heading, lines, advice);
    shipped.href = location.pathname; // this page, with no stage asked for
    shipped.hidden = false;
  }

  // The stage checker's report, one line a row, as jogo-check prints it.
  function showCheck(report) {
    checkList.replaceChildren();
    for (const line of report) {
      const row = document.createElement('li');
      row.textContent = window.jogoStages.plainLine(line);
      const level = /^[^ ]*: (error|warning|note): /.exec(line);
      row.className = level ? level[1] : 'summary';
      checkList.appendChild(row);
    }
  }

  // While the stage plays, its report waits behind a small badge that says
  // how many warnings it has: the player opens it to read them, and nothing
  // of it covers the game until then.
  function showWarnings(panel, report) {
    const warnings = report.filter((line) => /^[^ ]*: warning: /.test(line)).length;
    const badge = panel.querySelector('summary');
    badge.textContent = warnings === 0 ? 'Stage check'
                                       : `\u26a0 ${warnings} warning${warnings === 1 ? '' : 's'}`;
    badge.title = 'The stage checker\'s report';
    panel.classList.toggle('warned', warnings > 0);
    panel.open = false;
  }

  function gameOver() {
    show('over', 'Game over');
    detail.textContent = 'Thanks for playing.';
    errorLines.hidden = true;
    again.textContent = 'Play again';
    again.hidden = false;
    offerReplay();
    again.focus();
  }

  // The run the game recorded, offered as a file to keep or send.
  let stageName = 'Jogo';
  function offerReplay() {
    const file = replays.recorded(Module.FS, stageName);
    if (file && saveReplay.hidden) {
      saveReplay.href = URL.createObjectURL(file);
      saveReplay.download = file.name;
      saveReplay.hidden = false;
    }
  }

  // A replay played to its end: the game's last line says how it went.
  function replayOver() {
    show('over', replays.verify ? 'The replay plays the same here' : 'Replay over');
    detail.textContent = lastOutLine || '';
    errorLines.hidden = true;
    again.textContent = replays.verify ? 'Check again' : 'Watch again';
    again.hidden = false;
    shipped.textContent = 'Play the stage';
    shipped.href = replays.stageOnly();
    shipped.hidden = false;
    again.focus();
  }

  // A replay that cannot be played here: the reason, and the way to the
  // stage without it.
  function failReplay(heading, lines) {
    fail(heading, lines, 'Open another replay, or play the stage.');
    shipped.textContent = 'Play the stage';
    shipped.href = replays.stageOnly();
    shipped.hidden = false;
  }

  // A long press or a right click on the game opens no menu over it.
  canvas.addEventListener('contextmenu', function (event) {
    event.preventDefault();
  });

  again.addEventListener('click', function () {
    location.reload();
  });

  // Arrow keys and the space bar steer the game, never the page.
  const gameKeys = new Set(['ArrowUp', 'ArrowDown', 'ArrowLeft', 'ArrowRight', ' ', 'PageUp',
                            'PageDown', 'Home', 'End']);
  window.addEventListener('keydown', function (event) {
    if (phase !== 'over' && phase !== 'failed' && gameKeys.has(event.key)) {
      event.preventDefault();
    }
  });
  // The game listens on the canvas: keep the focus there while it runs, so
  // no click is needed and a click beside it does not lose the keys.
  document.addEventListener('mousedown', function (event) {
    if ((phase === 'loading' || phase === 'playing') &&
        !event.target.closest('#log, #stage-bar, #check')) {
      event.preventDefault();
      canvas.focus();
    }
  });
  document.getElementById('log').addEventListener('toggle', function () {
    if (phase === 'loading' || phase === 'playing') {
      canvas.focus();
    }
  });

  // Keys reach the game again whenever a control of the page is done with:
  // a button or a panel's summary clicked (the file chooser it opened
  // closes on its own, chosen or cancelled), a chooser cancelled.
  function keysBackToTheGame() {
    const playing = () => phase === 'loading' || phase === 'playing';
    document.addEventListener('click', function (event) {
      if (playing() && event.target.closest('button, summary') &&
          !event.target.closest('#overlay')) {
        canvas.focus();
      }
    });
    for (const input of document.querySelectorAll('#stage-bar input[type=file]')) {
      input.addEventListener('cancel', function () {
        if (playing()) {
          canvas.focus();
        }
      });
    }
  }
  keysBackToTheGame();

  function megabytes(bytes) {
    return (bytes / 1e6).toFixed(1) + ' MB';
  }

  window.Module = {
    canvas: canvas,
    keyboardListeningElement: canvas,
    print: function (line) {
      // emscripten's SDL says this at exit; it is not the game's.
      if (line === 'SDL_Quit called (and ignored)') {
        return;
      }
      lastOutLine = line;
      addLogLine(line, 'out');
      window.dispatchEvent(new CustomEvent('jogo-line', { detail: line }));
    },
    printErr: function (line) {
      errLines.push(line);
      addLogLine(line, 'err');
    },
    preRun: [],
    // Called by the game as it reads its stage: `done` of its `total` enemy
    // records loaded, with their images.
    onLoadingProgress: function (done, total) {
      if (phase === 'loading' && total > 0) {
        progress.max = total;
        progress.value = Math.min(done, total);
        detail.textContent = 'Enemies ready: ' + Math.min(done, total) + ' of ' + total;
      }
    },
    // Everything is downloaded and compiled: the game starts loading its files.
    onRuntimeInitialized: function () {
      performance.mark('jogo:game-start');
    },
    // Called by the game after each frame it has drawn, with the
    // milliseconds it worked on that frame (null for the first one).
    onGameFrame: function (workMs) {
      const now = performance.now();
      stats.frames += 1;
      remember(stats.frameAt, now);
      if (workMs !== null) {
        remember(stats.workMs, workMs);
      }
      if (phase === 'loading') {
        performance.mark('jogo:first-frame');
        stats.firstFrameMs = now;
        window.jogoStages.forgetAhead();
        show('playing', '');
        canvas.focus();
      }
    },
    // Called by the game in the tick its stage ends (the scroll reached the
    // top of the background); the game goes on, the ship flying off, until
    // Escape. devices.js says so beside the game.
    onStageEnded: function () {
      window.dispatchEvent(new CustomEvent('jogo-stage-ended'));
    },
    // Called by the game when the ship meets an enemy, after its line.
    onShipLost: function () {
      window.dispatchEvent(new CustomEvent('jogo-ship-lost'));
    },
    onExit: function (status) {
      if (status === 0) {
        (replays.playing ? replayOver : gameOver)();
      } else if (replays.playing && errLines.length > 0) {
        failReplay(replays.verify ? 'The replay does not play the same here'
                                  : 'The replay stopped', errLines.slice());
      } else {
        const lines = errLines.length > 0 ? errLines.slice()
                                          : (lastOutLine !== null ? [lastOutLine] : []);
        fail('The game stopped', lines);
      }
    },
    onAbort: function (what) {
      fail(phase === 'loading' ? 'The game could not start' : 'The game stopped',
           errLines.concat([String(what)]));
    },
  };

  // Anything else that breaks the start (a file that will not download, a
  // browser without WebAssembly) ends the loading bar with its message.
  window.addEventListener('error', function (event) {
    // exit() unwinds the game with this; onExit has already told the player.
    if (event.error && event.error.name === 'ExitStatus') {
      event.preventDefault();
      return;
    }
    const message = event.message || (event.error && String(event.error)) || 'unknown error';
    fail(phase === 'loading' ? 'The game could not start' : 'The game stopped',
         errLines.concat([message]));
  });
  window.addEventListener('unhandledrejection', function (event) {
    // ...or, once the game has yielded a frame, exit() reaches the page as
    // the rejection of the promise that resumed it.
    if (event.reason && event.reason.name === 'ExitStatus') {
      event.preventDefault();
      return;
    }
    fail(phase === 'loading' ? 'The game could not start' : 'The game stopped',
         errLines.concat([String(event.reason)]));
  });

  window.jogoPage = { stats: stats };

  // The image decoder (jogo-decoder.js, a Web Worker, which index.html starts
  // before anything else loads, so that it is ready for the stage's
  // background): the game decodes its large images there while the page runs
  // (library_images.js). Without it (a browser with no workers, a worker that
  // would not load) the game decodes them itself, as it does small ones.
  function takeImageDecoder() {
    const worker = window.jogoStages.imageDecoder();
    Module.imageDecoder = worker;
    if (worker) {
      worker.addEventListener('error', function () {
        if (Module.imageDecoder === worker) {
          Module.imageDecoder = null;
        }
      });
    }
  }

  function load(src) {
    const script = document.createElement('script');
    script.src = src;
    script.onerror = function () {
      fail('The game could not start', ['Could not load ' + src]);
    };
    document.body.appendChild(script);
  }

  // The game's arguments (replays.js: the run recorded, or a replay played
  // back), known once the stage and the replay are in its file system.
  let gameArgs = [];

  // The game on `stage`, a promise of {name, files}: jogo.js downloads and
  // compiles meanwhile, and the files are written into its file system
  // before it runs. A stage of the player's own (`own`) is checked first
  // (checkThenPlay); one that cannot be read is said with `refused`.
  function play(stage, own, refused) {
    // Said as soon as it is known; the game then never runs (the stage
    // never reaches its file system).
    stage.catch(refused);
    let checked = null; // the stage's check, from the worker that opened it
    // The page starts the game itself, once everything is in place.
    Module.noInitialRun = true;
    const started = Module.onRuntimeInitialized;
    Module.onRuntimeInitialized = function () {
      started();
      if (own) {
        checkThenPlay(checked);
      } else {
        Module.callMain(gameArgs);
      }
    };
    Module.preRun.push(function () {
      Module.addRunDependency('stage');
      stage.then(async function (s) {
        stageName = s.name;
        checked = s.check;
        if (own) {
          document.title = window.jogoStages.titleName(s.name) + ' · Jogo';
          // A stage its check refused never reaches the game's file system:
          // the game never runs, and the page says why (checkThenPlay).
          if (!s.check.fits || s.check.errors) {
            Module.removeRunDependency('stage');
            return;
          }
          // Passed: a stage from a link is kept to play offline.
          window.jogoStages.keepForOffline(s).catch(function (error) {
            console.log('The stage is not kept for offline play: ' + error);
          });
        }
        window.jogoStages.mount(Module.FS, s);
        try {
          gameArgs = await replays.args(Module.FS);
        } catch (error) {
          failReplay('The replay could not be opened', [error.message]);
          return; // the game never runs
        }
        // The small pictures the game decodes itself, decoded while it
        // waits for its background (library_images.js).
        Module.picturesAhead = function (most) {
          return window.jogoStages.pictures(s, most);
        };
        if (phase === 'loading') {
          progress.removeAttribute('value'); // here: now the game loads it
          detail.textContent = 'Starting…';
        }
        canvas.focus();
        Module.removeRunDependency('stage');
      }, function () {});
    });
    load('jogo.js');
  }
  // The stage's check, made where it was opened (stageworker.js: the pixel
  // budget from the images' headers, a stage whose images would not fit in a
  // phone's tab refused before the checker decodes any of them; then the
  // stage checker): the game starts only when it found no error.
  function checkThenPlay(check) {
    if (!check.fits) {
      failStage('The stage could not be opened', check.lines,
                'Make its images smaller, or open another stage.');
      return;
    }
    const report = check.lines;
    showCheck(report);
    if (check.errors) {
      failStage('The stage has errors', [], 'Mend them and open the stage again.');
      return;
    }
    // Playing: the report (its warnings, its summary) in a panel of its own.
    const panel = document.getElementById('check');
    panel.appendChild(checkList);
    showWarnings(panel, report);
    panel.hidden = false;
    Module.callMain(gameArgs);
  }

  show('loading', 'Loading…');
  // A page opened from a file may not fetch the game's files.
  if (location.protocol === 'file:') {
    fail('The game needs a web server', [],
         'Browsers do not run it from a file. Serve this folder and open its address: ' +
         'make web-serve in the source tree, or python3 -m http.server in this folder, ' +
         'then http://127.0.0.1:8000/');
    return;
  }
  if (typeof WebAssembly !== 'object') {
    fail('The game could not start', ['This browser cannot run WebAssembly.']);
    return;
  }
  takeImageDecoder();
  const stage = window.jogoStages.begun;
  if (stage.own) {
    detail.textContent = 'Opening the stage…';
  }
  stage.follow(function (bytes, total, step) {
    if (step) {
      // Unpacked and checked in a worker: the page runs meanwhile.
      progress.removeAttribute('value');
      detail.textContent = step === 'unpack' ? 'Unpacking the stage…' : 'Checking the stage…';
      return;
    }
    if (total > 0) {
      progress.max = total;
      progress.value = bytes;
    }
    const amount = megabytes(bytes) + (total > 0 ? ' of ' + megabytes(total) : '');
    if (stage.own) {
      detail.textContent = 'Downloading the stage: ' + amount;
    } else if (total > 0) {
      detail.textContent = amount;
    }
  });
  play(stage.files, stage.own, function (error) {
    if (stage.own) {
      failStage('The stage could not be opened', [error.message],
                'Open another stage, or play the shipped one.');
    } else {
      fail('The game could not start', [error.message]);
    }
  });
})();
