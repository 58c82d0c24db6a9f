// Benchmarks of the browser build with the shipped stage, in headless
// Chromium served from 127.0.0.1: the game's own work per frame against the
// 16.7 ms budget of a 60 Hz display, frames per second, page load to first
// frame, and what a browser downloads, compressed.
//
//   node bench.js [--loads N] [--seconds S]
'use strict';

const fs = require('fs');
const path = require('path');
const zlib = require('zlib');

const h = require('./tests/harness');

const BUDGET_MS = 1000 / 60;
const GOALS = { firstFrameMs: 2000, fps: 60, downloadBytes: 5e6, pageAddedBytes: 100e3 };
// The page code of main's build before the page learnt touch, fullscreen and
// offline play (index.html, page.js, page.css at 33d6fd7), as this benchmark
// measures it: what the page's additions are counted from.
const MAIN_PAGE_GZIP = 581 + 2483 + 730;
// The game and its data: not page code.
const GAME = new Set(['jogo.js', 'jogo.wasm', 'jogo.data', 'jogo-data.js']);

function gzipSize(name) {
  return zlib.gzipSync(fs.readFileSync(path.join(h.WEB_DIR, name)), { level: 9 }).length;
}

function option(name, fallback) {
  const i = process.argv.indexOf(`--${name}`);
  return i >= 0 ? Number(process.argv[i + 1]) : fallback;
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

async function main() {
  const loads = option('loads', 3);
  const seconds = option('seconds', 10);
  const server = new h.Server();
  await server.start();
  const browser = await h.launchBrowser();
  const url = server.site(undefined);
  let failed = false;
  try {
    // Page load to first frame, each time on a fresh page with nothing cached.
    const firstFrames = [];
    const startUps = []; // of which the game loading its files
    let requested = [];
    for (let i = 0; i < loads; i++) {
      const page = await h.openGame(browser, url);
      await h.waitPhase(page, 'playing', 60000);
      firstFrames.push(await page.evaluate(() => window.jogoPage.stats.firstFrameMs));
      startUps.push(await page.evaluate(() => {
        const at = (name) => performance.getEntriesByName(name)[0].startTime;
        return at('jogo:first-frame') - at('jogo:game-start');
      }));
      requested = await page.evaluate(() => [location.href].concat(
        performance.getEntriesByType('resource').map((e) => e.name)));
      if (i < loads - 1) {
        await page.closeAll();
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

    const first = median(firstFrames);
    row(`page load to first frame, median of ${loads} (ms)`, first.toFixed(0), '< 2000',
        first < GOALS.firstFrameMs);
    row('  each load (ms)', firstFrames.map((t) => t.toFixed(0)).join(' '));
    row('  of which the game loading its files (ms)', startUps.map((t) => t.toFixed(0)).join(' '));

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
    row('  added to main\'s page, gzip (KB)', ((page - MAIN_PAGE_GZIP) / 1e3).toFixed(1), '< 100',
        page - MAIN_PAGE_GZIP < GOALS.pageAddedBytes);
    let kept = 0;
    for (const name of precache) {
      kept += gzipSize(name);
    }
    row(`service worker precache, ${precache.length} files, gzip (MB)`, (kept / 1e6).toFixed(2));
    failed = failed || page - MAIN_PAGE_GZIP >= GOALS.pageAddedBytes;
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
