// Benchmarks of the browser build with the shipped stage, in headless
// Chromium served from 127.0.0.1: the game's own work per frame against the
// 16.7 ms budget of a 60 Hz display, frames per second, page load to first
// frame, the longest the page froze while it loaded, and what a browser
// downloads, compressed. The machine's load average goes beside the times.
//
//   node bench.js [--loads N] [--seconds S] [--baseline DIR]
//
// --baseline DIR measures the page loads of another build (a folder that
// `make web` filled) too, each load alternating with one of this build, and
// prints its figures beside them.
'use strict';

const fs = require('fs');
const os = require('os');
const path = require('path');
const zlib = require('zlib');

const h = require('./tests/harness');

const BUDGET_MS = 1000 / 60;
const GOALS = { firstFrameMs: 1000, longestTaskMs: 200, fps: 60, downloadBytes: 5e6,
                pageAddedBytes: 100e3 };
// The page code of main's build before the page learnt touch, fullscreen and
// offline play (index.html, page.js, page.css at 33d6fd7), as this benchmark
// measures it: what the page's additions are counted from.
const MAIN_PAGE_GZIP = 581 + 2483 + 730;
// And its game code (jogo.js, jogo.wasm, measured the same way), before the
// stage checker joined the game to check a stage a player opens.
const MAIN_GAME_CODE_GZIP = 38574 + 132347;
// The game and its data: not page code.
const GAME = new Set(['jogo.js', 'jogo.wasm', 'jogo.data', 'jogo-data.json']);

function gzipSize(name) {
  return zlib.gzipSync(fs.readFileSync(path.join(h.WEB_DIR, name)), { level: 9 }).length;
}

function option(name, fallback) {
  const i = process.argv.indexOf(`--${name}`);
  return i >= 0 ? process.argv[i + 1] : fallback;
}

function quantile(sorted, q) {
  if (sorted.length === 0) {
    return NaN;
  }
  return sorted[Math.min(sorted.length - 1, Math.floor(q * sorted.length))];
}

function median(values) {
  return quantile(values.slice().sort((a, b) => a - b), 0.5);
}

function row(name, value, goal, met) {
  const mark = goal === undefined ? '' : `  goal ${goal}: ${met ? 'met' : 'MISSED'}`;
  console.log(`${name.padEnd(44)} ${value.padStart(14)}${mark}`);
}

function loadAverage() {
  return `load ${os.loadavg()[0].toFixed(2)}`;
}

// Runs in the page before its scripts: every task of the main thread over
// 50 ms (the browser's long tasks), as [start, duration] in ms.
function watchLongTasks() {
  window.jogoLongTasks = [];
  new PerformanceObserver((list) => {
    for (const entry of list.getEntries()) {
      window.jogoLongTasks.push([entry.startTime, entry.duration]);
    }
  }).observe({ type: 'longtask' });
}

// One load of `url` on a fresh page with nothing cached, to its first frame:
// the times (ms) from the page's start and from the game's, the longest task
// that began before the first frame (0 when none passed 50 ms), and the load
// average then. Leaves the page open when `keep`.
async function measureLoad(browser, url, keep) {
  const page = await h.openGame(browser, url, { watch: watchLongTasks });
  await h.waitPhase(page, 'playing', 60000);
  const load = await page.evaluate(() => {
    const at = (name) => performance.getEntriesByName(name)[0].startTime;
    const first = window.jogoPage.stats.firstFrameMs;
    const during = window.jogoLongTasks.filter(([start]) => start < first);
    return { firstFrame: first, startUp: at('jogo:first-frame') - at('jogo:game-start'),
             longest: Math.max(0, ...during.map(([, duration]) => duration)),
             requested: [location.href].concat(
               performance.getEntriesByType('resource').map((e) => e.name)) };
  });
  load.loadAverage = os.loadavg()[0];
  if (!keep) {
    await page.closeAll();
  }
  return { page, load };
}

// The rows of a series of loads.
function loadRows(label, loads) {
  const first = median(loads.map((l) => l.firstFrame));
  // Like the first frame, the median of the loads: one load slowed by the
  // rest of the machine does not decide it.
  const longest = median(loads.map((l) => l.longest));
  const averages = loads.map((l) => l.loadAverage.toFixed(2)).join(' ');
  row(`${label}page load to first frame, median of ${loads.length} (ms)`,
      `${first.toFixed(0)}  (${loadAverage()})`, '< 1000 on a quiet machine',
      first < GOALS.firstFrameMs);
  row('  each load (ms)', loads.map((l) => l.firstFrame.toFixed(0)).join(' '));
  row('  of which the game loading its files (ms)',
      loads.map((l) => l.startUp.toFixed(0)).join(' '));
  row('  load average at each', averages);
  row(`${label}longest main-thread task while loading, median (ms)`, longest.toFixed(0), '< 200',
      longest < GOALS.longestTaskMs);
  row('  in each load (ms)', loads.map((l) => l.longest.toFixed(0)).join(' '));
  return longest;
}

async function main() {
  const loads = Number(option('loads', 5));
  const seconds = Number(option('seconds', 10));
  const baselineDir = option('baseline', null);
  const server = new h.Server();
  await server.start();
  const browser = await h.launchBrowser();
  const url = server.site(undefined);
  const baselineUrl = baselineDir && server.site(undefined, { from: path.resolve(baselineDir) });
  let failed = false;
  try {
    // Page load to first frame, each time on a fresh page with nothing cached;
    // a baseline's load just before each of ours, on the same machine's load.
    const measured = [];
    const baseline = [];
    let requested = [];
    for (let i = 0; i < loads; i++) {
      if (baselineUrl) {
        baseline.push((await measureLoad(browser, baselineUrl, false)).load);
      }
      const { page, load } = await measureLoad(browser, url, i === loads - 1);
      measured.push(load);
      requested = load.requested;
      if (i < loads - 1) {
        continue;
      }

      // Then play: the frames of `seconds` seconds of the stage, left alone.
      await h.animationFrames(page, 30);
      const before = await page.evaluate(() => {
        const s = window.jogoPage.stats;
        return { frames: s.frameAt.length, work: s.workMs.length };
      });
      await new Promise((resolve) => setTimeout(resolve, seconds * 1000));
      const played = await page.evaluate((b) => {
        const s = window.jogoPage.stats;
        return { frameAt: s.frameAt.slice(b.frames - 1), workMs: s.workMs.slice(b.work),
                 phase: document.body.dataset.phase };
      }, before);
      await page.closeAll();
      if (played.phase !== 'playing') {
        throw new Error(`the game stopped while it was measured (${played.phase})`);
      }

      const work = played.workMs.slice().sort((a, b) => a - b);
      const span = played.frameAt[played.frameAt.length - 1] - played.frameAt[0];
      const frames = played.frameAt.length - 1;
      const fps = (frames * 1000) / span;
      let late = 0;
      for (let k = 1; k < played.frameAt.length; k++) {
        if (played.frameAt[k] - played.frameAt[k - 1] > 1.5 * BUDGET_MS) {
          late += 1;
        }
      }
      const overBudget = work.filter((w) => w > BUDGET_MS).length;
      console.log(`== browser: ${frames} frames of the shipped stage in ${(span / 1000).toFixed(1)} s`);
      row('game work per frame, median (ms)', quantile(work, 0.5).toFixed(2), '< 16.7',
          quantile(work, 0.5) < BUDGET_MS);
      row('game work per frame, 99th percentile (ms)', quantile(work, 0.99).toFixed(2),
          '< 16.7', quantile(work, 0.99) < BUDGET_MS);
      row('game work per frame, worst (ms)', work[work.length - 1].toFixed(2));
      row('frames whose work passed 16.7 ms', String(overBudget), '0', overBudget === 0);
      row('frames per second', fps.toFixed(1), '60', fps >= 0.95 * GOALS.fps);
      row('frames shown more than 25 ms after the last', String(late));
      failed = failed || quantile(work, 0.99) >= BUDGET_MS;
    }

    const longest = loadRows('', measured);
    failed = failed || longest >= GOALS.longestTaskMs;
    if (baselineUrl) {
      console.log(`== the same, baseline build ${baselineDir}, its loads alternating with ours`);
      loadRows('baseline: ', baseline);
    }

    // What the page fetched, as the files are, and gzip-compressed as any
    // web server sends them.
    let raw = 0;
    let gzipped = 0;
    const site = new URL('.', url).pathname;
    const names = [...new Set(requested.map((u) => new URL(u).pathname)
                                       .filter((p) => p.startsWith(site))
                                       .map((p) => p.slice(site.length) || 'index.html'))];
    for (const name of names) {
      const file = path.join(h.WEB_DIR, name);
      if (!fs.existsSync(file)) {
        continue;
      }
      const body = fs.readFileSync(file);
      const packed = zlib.gzipSync(body, { level: 9 }).length;
      raw += body.length;
      gzipped += packed;
      row(`  ${name} (bytes, gzip)`, `${body.length} ${packed}`);
    }
    row('download, gzip-compressed (MB)', (gzipped / 1e6).toFixed(2), '< 5',
        gzipped < GOALS.downloadBytes);
    row('download, as stored (MB)', (raw / 1e6).toFixed(2));
    failed = failed || gzipped >= GOALS.downloadBytes;

    // The page's own code, libraries and icons on a first visit: what the page
    // fetched, the service worker and what it keeps for offline play, less the
    // game and its data.
    // (A build without the worker, such as an older one, has no precache.)
    const worker = path.join(h.WEB_DIR, 'sw.js');
    const precache = fs.existsSync(worker)
      ? JSON.parse(/const PRECACHE = (\[[^\]]*\])/.exec(fs.readFileSync(worker, 'utf8'))[1]
                     .replace(/'/g, '"'))
      : [];
    const pageFiles = [...new Set(names.concat(['sw.js'], precache))]
      .filter((name) => !GAME.has(name) && fs.existsSync(path.join(h.WEB_DIR, name))).sort();
    let page = 0;
    for (const name of pageFiles) {
      page += gzipSize(name);
    }
    row('page code on a first visit, gzip (KB)', (page / 1e3).toFixed(1));
    row('  files', pageFiles.join(' '));
    const code = gzipSize('jogo.js') + gzipSize('jogo.wasm');
    const added = page - MAIN_PAGE_GZIP + code - MAIN_GAME_CODE_GZIP;
    row('  added to main\'s page, gzip (KB)', ((page - MAIN_PAGE_GZIP) / 1e3).toFixed(1));
    row('  added to main\'s game code (the checker), gzip (KB)',
        ((code - MAIN_GAME_CODE_GZIP) / 1e3).toFixed(1));
    row('  added to a first visit, both, gzip (KB)', (added / 1e3).toFixed(1), '< 100',
        added < GOALS.pageAddedBytes);
    let kept = 0;
    for (const name of precache) {
      kept += gzipSize(name);
    }
    row(`service worker precache, ${precache.length} files, gzip (MB)`, (kept / 1e6).toFixed(2));
    failed = failed || added >= GOALS.pageAddedBytes;
  } finally {
    await browser.close();
    await server.stop();
  }
  process.exitCode = failed ? 1 : 0;
}

main().catch((error) => {
  console.error(error);
  process.exitCode = 1;
});
