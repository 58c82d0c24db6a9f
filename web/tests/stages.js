// Small stages of the tests' own, as files below data/: plain colours that a
// test can find on the canvas, and a background whose rows all differ so that
// a scroll shows as a shift.
'use strict';

const { encodePng, solidPng } = require('./png');

const COLOURS = {
  ship: [255, 0, 255, 255],
  shipBoom: [255, 0, 0, 255],
  enemy: [0, 0, 255, 255],
  enemyBoom: [255, 255, 0, 255],
};

// Grey level of background row y: no two nearby rows alike, no period.
function rowGrey(y) {
  return 20 + (Math.imul(y + 1, 2654435761) >>> 24) % 200;
}

function background(height) {
  return encodePng(800, height, (x, y) => {
    const v = rowGrey(y);
    return [v, v, v, 255];
  });
}

// A stage: a background `height` rows tall; a ship of `shipSize` [w, h]
// that explodes in one long frame; enemies (40x40) at the given times, each
// exploding in one long frame too.
function stage({ height = 2000, shipSize = [40, 30], enemies = [] } = {}) {
  const lines = ['data/img/bg.png', String(enemies.length)];
  for (const time of enemies) {
    lines.push(`data/npc.txt ${time} 0 0`);
  }
  return {
    'fase1.txt': lines.join('\n') + '\n',
    'pc_1.txt': '2\ndata/img/ship.png 2 100\ndata/img/ship_boom.png 5 60000\n',
    'npc.txt': 'straight none 0 none 1400 100 1\n2\n' +
               'data/img/enemy.png 2 100\ndata/img/enemy_boom.png 5 60000\n',
    'img/bg.png': background(height),
    'img/ship.png': solidPng(shipSize[0], shipSize[1], COLOURS.ship),
    'img/ship_boom.png': solidPng(shipSize[0], shipSize[1], COLOURS.shipBoom),
    'img/enemy.png': solidPng(40, 40, COLOURS.enemy),
    'img/enemy_boom.png': solidPng(40, 40, COLOURS.enemyBoom),
  };
}

// Which row of a `height`-row background (the stage's) the canvas's top row
// shows, from its left strip (x 0..149, where neither the centred ship nor an
// enemy ever is): each of its rows one grey, that of the background row it
// shows, so the pixels exactly as decoded. Null when the rows are not the
// background's; the greys seen go with it, to say so.
async function backgroundTop(page, height) {
  const greys = await page.evaluate(() => {
    const data = document.getElementById('canvas').getContext('2d')
                   .getImageData(0, 0, 150, 600).data;
    const rows = [];
    for (let y = 0; y < 600; y++) {
      const i = y * 150 * 4;
      const uniform = data.subarray(i, i + 150 * 4)
                        .every((v, k) => v === (k % 4 === 3 ? 255 : data[i]));
      rows.push(uniform ? data[i] : -1);
    }
    return rows;
  });
  for (let top = 0; top <= height - 600; top++) {
    if (greys.every((g, y) => g === rowGrey(top + y))) {
      return { top, greys };
    }
  }
  return { top: null, greys };
}

// Runs in the page before its scripts: what the page did while it opened a
// stage of the player's own. `tasks` are the page's long tasks ([start, ms],
// none where the engine has no long-task observer: `measured` says which);
// `details` every text the loading overlay showed, with when ([ms, text]);
// `worker` when the page handed the stage to the worker that opens it
// (`posted`) and when the page took its answer (`answered`) or ended it
// unanswered (`ended`), ms of the page's clock.
function watchOpening() {
  const seen = { tasks: [], details: [], worker: {},
                 measured: PerformanceObserver.supportedEntryTypes.includes('longtask') };
  window.jogoOpening = seen;
  if (seen.measured) {
    new PerformanceObserver((list) => {
      for (const entry of list.getEntries()) {
        seen.tasks.push([entry.startTime, entry.duration]);
      }
    }).observe({ type: 'longtask', buffered: true });
  }
  // The stage's worker, watched: its answer is noted before the page's own
  // handler runs (a listener added first is called first).
  const PageWorker = window.Worker;
  window.Worker = function (url, options) {
    const worker = new PageWorker(url, options);
    if (/stageworker\.js$/.test(String(url))) {
      worker.addEventListener('message', (event) => {
        if (!event.data.step) {
          seen.worker.answered = performance.now();
        }
      });
      // Ended by the page before it answered: its time limit.
      const terminate = worker.terminate.bind(worker);
      worker.terminate = () => {
        if (seen.worker.answered === undefined) {
          seen.worker.ended = performance.now();
        }
        return terminate();
      };
      const post = worker.postMessage.bind(worker);
      worker.postMessage = (...args) => {
        seen.worker.posted = performance.now();
        return post(...args);
      };
    }
    return worker;
  };
  window.Worker.prototype = PageWorker.prototype;
  // The whole document from its start: a small stage may be opened, and its
  // steps shown, before the parser has reached the page's script's end.
  const inDetail = (node) => node !== null && node.id === 'detail';
  new MutationObserver((records) => {
    for (const record of records) {
      if (record.type === 'childList' && inDetail(record.target)) {
        for (const node of record.addedNodes) {
          seen.details.push([performance.now(), node.textContent]);
        }
      }
      if (record.type === 'characterData' && inDetail(record.target.parentNode)) {
        seen.details.push([performance.now(), record.target.textContent]);
      }
    }
  }).observe(document, { childList: true, characterData: true, subtree: true });
}

// Whether the page kept answering while its stage opened, from what
// watchOpening saw: the opening runs from the page having the stage's bytes
// (its last download report) to its taking the worker's answer (or ending
// the worker at its time limit); the worker
// unpacked and checked the stage meanwhile. Had the page done that work
// itself, one of its tasks would fill most of that time; so no task of the
// page's may fill half of it. Measured in one run, on both threads at once,
// so a slow or loaded machine stretches both alike. Returns {ok, says}:
// `says` names what was seen, for the failure's message.
function openingAnswered(seen) {
  const { posted } = seen.worker;
  const answered = seen.worker.answered === undefined ? seen.worker.ended : seen.worker.answered;
  if (posted === undefined || answered === undefined) {
    return { ok: false, says: `the stage's worker ${posted === undefined ? 'was never given the stage'
                                                                           : 'never answered'}` };
  }
  const downloads = seen.details.filter(([at, text]) => at <= posted &&
                                                       /^Downloading the stage/.test(text));
  const from = downloads.length > 0 ? downloads[downloads.length - 1][0] : posted;
  const window = answered - from;
  let longest = 0;
  for (const [start, ms] of seen.tasks) {
    longest = Math.max(longest, Math.min(start + ms, answered) - Math.max(start, from));
  }
  return {
    ok: longest < window / 2,
    says: `the page's longest task while the stage opened filled ${longest.toFixed(0)} ms of ` +
          `the ${window.toFixed(0)} ms from its last download report to the worker's answer ` +
          `(tasks over 50 ms: ${JSON.stringify(seen.tasks.map(([s, d]) => [Math.round(s),
                                                                             Math.round(d)]))})`,
  };
}

module.exports = { COLOURS, backgroundTop, openingAnswered, stage, rowGrey, watchOpening };
