// The page around the game: loading bar, the game's log, its end (game over
// or the error that stopped it) and keyboard focus. The game itself is
// jogo.js and jogo.wasm; its data package is jogo.data, loaded by jogo-data.js.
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
  // last line it wrote at all.
  function fail(heading, lines) {
    if (phase === 'over' || phase === 'failed') {
      return;
    }
    show('failed', heading);
    errorLines.textContent = lines.join('\n');
    errorLines.hidden = lines.length === 0;
    detail.textContent = 'Reload the page to try again.';
    again.textContent = 'Reload';
    again.hidden = false;
    again.focus();
  }

  function gameOver() {
    show('over', 'Game over');
    detail.textContent = 'Thanks for playing.';
    errorLines.hidden = true;
    again.textContent = 'Play again';
    again.hidden = false;
    again.focus();
  }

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
    if ((phase === 'loading' || phase === 'playing') && !event.target.closest('#log')) {
      event.preventDefault();
      canvas.focus();
    }
  });
  document.getElementById('log').addEventListener('toggle', function () {
    if (phase === 'loading' || phase === 'playing') {
      canvas.focus();
    }
  });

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
    },
    printErr: function (line) {
      errLines.push(line);
      addLogLine(line, 'err');
    },
    // The data package reports its download as "Downloading data... (a/b)".
    setStatus: function (text) {
      const m = /\((\d+)\/(\d+)\)/.exec(text);
      if (m && phase === 'loading') {
        const loaded = Number(m[1]);
        const total = Number(m[2]);
        progress.max = total;
        progress.value = loaded;
        detail.textContent = megabytes(loaded) + ' of ' + megabytes(total);
      }
    },
    preRun: [function () {
      if (phase === 'loading') {
        progress.removeAttribute('value'); // downloaded: now the game loads it
        detail.textContent = 'Starting…';
      }
      canvas.focus();
    }],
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
        show('playing', '');
        canvas.focus();
      }
    },
    onExit: function (status) {
      if (status === 0) {
        gameOver();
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
    fail(phase === 'loading' ? 'The game could not start' : 'The game stopped',
         errLines.concat([String(event.reason)]));
  });

  window.jogoPage = { stats: stats };

  // The data package first: it registers itself before the game starts.
  // Both download at once; they run in this order.
  function load(src) {
    const script = document.createElement('script');
    script.src = src;
    script.async = false;
    script.onerror = function () {
      fail('The game could not start', ['Could not load ' + src]);
    };
    document.body.appendChild(script);
  }
  show('loading', 'Loading…');
  if (typeof WebAssembly !== 'object') {
    fail('The game could not start', ['This browser cannot run WebAssembly.']);
    return;
  }
  load('jogo-data.js');
  load('jogo.js');
})();
