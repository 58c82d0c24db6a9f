// Benchmarks of the browser build with the shipped stage, in headless
// Chromium served from 127.0.0.1: the game's own work per frame against the
// 16.7 ms budget of a 60 Hz display, frames per second, page load to first
// frame, the longest the page froze while it loaded, and what a browser
// downloads, compressed; then a first visit on an emulated slow phone (its
// first frame, and every byte the server sent it, compressed), and the
// longest the page froze while it opened the largest stage it accepts. The
// machine's load average goes beside the times. Chromium only: the phone is
// its emulation (CDP), and the long tasks its observer.
//
//   node bench.js [--loads N] [--seconds S] [--baseline DIR]
//                 [--phone-loads N] [--opens N] [--parts desktop,phone,open]
//
// --baseline DIR measures another build (a folder that `make web` filled,
// such as main's) too, each of its loads alternating with one of this build,
// and prints its figures beside them. --parts picks the benchmarks (all three
// unless said).
'use strict';

const fs = require('fs');
const os = require('os');
const path = require('path');
const zlib = require('zlib');

const crypto = require('crypto');
const fflate = require('fflate');

const h = require('./tests/harness');
const { stage } = require('./tests/stages');

const BUDGET_MS = 1000 / 60;
const GOALS = { firstFrameMs: 1000, longestTaskMs: 200, fps: 60, downloadBytes: 5e6,
                pageAddedBytes: 100e3, phoneFirstFrameMs: 10000 };
// A slow phone: a processor four times slower than this machine's (Chromium's
// emulation), on a slow 4G network: 1.6 Mbit/s down, 150 ms round trip. The
// network is the test server's link (Server.link), which the page and its
// service worker share as they would a phone's: Chromium's emulation slows
// the page's own requests alone.
const SLOW_PHONE = { width: 390, height: 844, touch: true, cpuSlowdown: 4 };
const SLOW_NETWORK = { bytesPerSecond: 1.6e6 / 8, latency: 150 };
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

// The first visit of a slow phone (SLOW_PHONE) to the site `url` (gzip on, as
// a web server sends), nothing cached: the page's start to its first frame
// (ms), and what the server sent it (bytes as sent, compressed) by then and
// once the service worker has kept its copy for offline play.
async function measurePhoneVisit(browser, server, url) {
  const site = new URL(url).pathname.split('/')[1];
  server.link(site, SLOW_NETWORK);
  const page = await h.openGame(browser, url, SLOW_PHONE);
  try {
    await h.waitPhase(page, 'playing', 180000);
    const firstFrame = await page.evaluate(() => window.jogoPage.stats.firstFrameMs);
    const byFirstFrame = server.served(site).bytes;
    // The worker registers after the first frame and fetches what it keeps;
    // the count is taken once nothing more has come for a second.
    await page.evaluate(() => Promise.race([
      'serviceWorker' in navigator ? navigator.serviceWorker.ready : Promise.resolve(),
      new Promise((resolve) => setTimeout(resolve, 120000))]));
    let last = -1;
    while (server.served(site).bytes !== last) {
      last = server.served(site).bytes;
      await new Promise((resolve) => setTimeout(resolve, 1000));
    }
    return { firstFrame, byFirstFrame, served: server.served(site), loadAverage: os.loadavg()[0] };
  } finally {
    await page.closeAll();
  }
}

function phoneRows(label, visits) {
  const first = median(visits.map((v) => v.firstFrame));
  row(`${label}slow phone: first frame, first visit, median of ${visits.length} (ms)`,
      `${first.toFixed(0)}  (${loadAverage()})`, '< 10000', first < GOALS.phoneFirstFrameMs);
  row('  each visit (ms)', visits.map((v) => v.firstFrame.toFixed(0)).join(' '));
  row('  load average at each', visits.map((v) => v.loadAverage.toFixed(2)).join(' '));
  const last = visits[visits.length - 1];
  row(`${label}first visit's download, as served gzip (MB)`,
      (last.served.bytes / 1e6).toFixed(2));
  row('  of which before the first frame (MB)', (last.byFirstFrame / 1e6).toFixed(2));
  const byFile = new Map();
  for (const [name, bytes] of last.served.files) {
    const seen = byFile.get(name) || [0, 0, 0];
    byFile.set(name, [seen[0] + 1, seen[1] + bytes, bytes]);
  }
  // The test server forbids caching (no-store), so the service worker's copy
  // downloads each file again; from a host whose files the browser may keep,
  // its copy comes from the browser's cache and each file is sent once.
  const once = [...byFile.values()].reduce((sum, [, , bytes]) => sum + bytes, 0);
  row('  each file once, as from a host the browser may cache (MB)', (once / 1e6).toFixed(2));
  for (const [name, [times, bytes]] of [...byFile].sort((a, b) => b[1][1] - a[1][1])) {
    if (bytes >= 10e3) {
      row(`  ${name || 'index.html'}${times > 1 ? ` (${times} times)` : ''} (KB)`,
          (bytes / 1e3).toFixed(1));
    }
  }
  return first;
}

// The tallest background the game reads, from its own source (Source/stage.cpp
// counts it from the screen's height in Header/gamedefs.h).
function tallestBackground() {
  const read = (name, re) => {
    const m = re.exec(fs.readFileSync(path.join(h.SOURCE_DIR, name), 'utf8'));
    if (!m) {
      throw new Error(`${name}: no ${re}`);
    }
    return Number(m[1]);
  };
  return read('Header/gamedefs.h', /kScreenHeight = (\d+);/) +
         read('Source/stage.cpp', /kTallestBackground = kScreenHeight \+ (\d+);/);
}

// The largest stage a player may open, as a zip: the test stage with the
// tallest background the game reads, and files of random bytes (which no zip
// shrinks) beside it under data/ up to 63 MiB in all, within the page's
// 64 MiB for the zip and for what it unpacks to.
function largestStage() {
  const files = {};
  let total = 0;
  for (const [name, body] of Object.entries(stage({ height: tallestBackground(),
                                                     enemies: [300] }))) {
    files[`data/${name}`] = typeof body === 'string' ? fflate.strToU8(body) : body;
    total += files[`data/${name}`].length;
  }
  const piece = 2 * 1024 * 1024;
  for (let i = 0; total + piece <= 63 * 1024 * 1024; i++) {
    files[`data/extra/filler${i}.bin`] = [crypto.randomBytes(piece), { level: 0 }];
    total += piece;
  }
  return { zip: Buffer.from(fflate.zipSync(files, { level: 6 })), unpacked: total,
           count: Object.keys(files).length };
}

// A player opens the stage zip from a link on a fresh page: the longest
// main-thread task from the page's start to the stage's first frame (ms),
// their count over 200 ms, and how long it took.
async function measureOpen(browser, url) {
  const page = await h.openGame(browser, url, { watch: watchLongTasks });
  try {
    await page.waitForFunction(() => ['playing', 'failed'].includes(document.body.dataset.phase),
                               { timeout: 300000, polling: 100 });
    const seen = await page.evaluate(() => ({
      phase: document.body.dataset.phase,
      shown: document.getElementById('overlay').innerText,
      first: window.jogoPage.stats.firstFrameMs,
      tasks: window.jogoLongTasks }));
    if (seen.phase !== 'playing') {
      throw new Error(`the largest stage did not play: ${seen.shown}`);
    }
    const during = seen.tasks.filter(([start]) => start < seen.first);
    return { longest: Math.max(0, ...during.map(([, d]) => d)),
             over: during.filter(([, d]) => d > GOALS.longestTaskMs).length,
             firstFrame: seen.first, loadAverage: os.loadavg()[0] };
  } finally {
    await page.closeAll();
  }
}

function openRows(label, opens) {
  const longest = median(opens.map((o) => o.longest));
  row(`${label}longest task opening the largest stage, median (ms)`,
      `${longest.toFixed(0)}  (${loadAverage()})`, '< 200', longest < GOALS.longestTaskMs);
  row('  in each opening (ms)', opens.map((o) => o.longest.toFixed(0)).join(' '));
  row('  tasks over 200 ms in each', opens.map((o) => String(o.over)).join(' '));
  row('  link to first frame, each (ms)', opens.map((o) => o.firstFrame.toFixed(0)).join(' '));
  row('  load average at each', opens.map((o) => o.loadAverage.toFixed(2)).join(' '));
  return longest;
}

// The slow phone's first visits and the openings of the largest stage, this
// build's alternating with the baseline's when there is one. Returns whether
// a goal was missed.
async function phoneAndOpen(browser, server, parts, baselineDir) {
  let missed = false;
  const builds = [{ label: '', from: h.WEB_DIR }];
  if (baselineDir) {
    builds.unshift({ label: 'baseline: ', from: path.resolve(baselineDir) });
  }
  if (parts.includes('phone')) {
    const visits = new Map(builds.map((b) => [b, []]));
    for (let i = 0; i < Number(option('phone-loads', 2)); i++) {
      for (const b of builds) {
        visits.get(b).push(await measurePhoneVisit(
          browser, server, server.site(undefined, { from: b.from, gzip: true })));
      }
    }
    console.log('== a first visit on a slow phone (4x slower processor, 1.6 Mbit/s, 150 ms)');
    for (const b of builds.slice().reverse()) {
      const first = phoneRows(b.label, visits.get(b));
      missed = missed || (b.label === '' && first >= GOALS.phoneFirstFrameMs);
    }
  }
  if (parts.includes('open')) {
    const big = largestStage();
    console.log(`== opening the largest stage from a link: ${big.count} files, ` +
                `${(big.unpacked / 1048576).toFixed(1)} MiB unpacked, ` +
                `${(big.zip.length / 1048576).toFixed(1)} MiB zipped, a background of 800 x ` +
                `${tallestBackground()}`);
    const opens = new Map(builds.map((b) => [b, []]));
    for (let i = 0; i < Number(option('opens', 2)); i++) {
      for (const b of builds) {
        const url = server.site(null, { from: b.from, extra: { 'big.zip': big.zip } });
        opens.get(b).push(await measureOpen(browser, `${url}?stage=big.zip`));
      }
    }
    for (const b of builds.slice().reverse()) {
      const longest = openRows(b.label, opens.get(b));
      missed = missed || (b.label === '' && longest >= GOALS.longestTaskMs);
    }
  }
  return missed;
}

async function main() {
  const loads = Number(option('loads', 5));
  const seconds = Number(option('seconds', 10));
  const baselineDir = option('baseline', null);
  const parts = option('parts', 'desktop,phone,open').split(',');
  const server = new h.Server();
  await server.start();
  const browser = await h.launchChromium();
  const url = server.site(undefined);
  const baselineUrl = baselineDir && server.site(undefined, { from: path.resolve(baselineDir) });
  let failed = false;
  try {
    if (parts.includes('desktop')) {
      failed = await desktop(browser, url, baselineUrl, baselineDir, loads, seconds);
    }
    failed = (await phoneAndOpen(browser, server, parts, baselineDir)) || failed;
  } finally {
    await browser.close();
    await server.stop();
  }
  process.exitCode = failed ? 1 : 0;
}

// Page loads on a desktop, the frames of the stage played, what the page
// downloads and its own code. Returns whether a goal was missed.
async function desktop(browser, url, baselineUrl, baselineDir, loads, seconds) {
  let failed = false;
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
  // fetched, the service worker and what it keeps for offline play (its
  // PRECACHE, the build's list in sitefiles.js), less the game and its data.
  // (A build without the list, such as an older one, has no precache.)
  const list = path.join(h.WEB_DIR, 'sitefiles.js');
  const precache = fs.existsSync(list) ? require(list).beforeFirstFrame : [];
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
  return failed;
}

main().catch((error) => {
  console.error(error);
  process.exitCode = 1;
});
