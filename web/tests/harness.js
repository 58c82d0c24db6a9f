// What the browser tests and benchmarks share: folders to serve (the built
// page with the shipped data, or with a data package of a test's own), a
// local web server, a headless Chromium, and ways to read what the page shows.
'use strict';

const { execFileSync } = require('child_process');
const fs = require('fs');
const http = require('http');
const os = require('os');
const path = require('path');
const puppeteer = require('puppeteer-core');

const SOURCE_DIR = path.resolve(__dirname, '..', '..');
const WEB_DIR = path.resolve(process.env.JOGO_WEB_DIR || path.join(SOURCE_DIR, 'build', 'web'));
const PACK_DATA = path.join(__dirname, '..', '..', 'tools', 'packdata.py');
const CHROMIUM = process.env.JOGO_CHROMIUM || '/usr/bin/chromium';

// The page and the game, as `make web` built them; the data package apart.
const GAME_FILES = ['index.html', 'page.js', 'page.css', 'devices.js', 'stagefiles.js', 'replays.js',
                    'stageworker.js', 'fflate.js',
                    'sw.js', 'manifest.webmanifest', 'icons/icon-48.png', 'icons/icon-192.png',
                    'icons/icon-512.png', 'jogo.js', 'jogo.wasm', 'jogo-decoder.js',
                    'jogo-decoder.wasm'];
// The shipped data package; jogo-data.js is how builds before jogo-data.json
// loaded theirs (a benchmark's baseline may be one).
const DATA_FILES = ['jogo.data', 'jogo-data.json', 'jogo-data.js'];

const TYPES = {
  '.html': 'text/html; charset=utf-8',
  '.js': 'text/javascript; charset=utf-8',
  '.css': 'text/css; charset=utf-8',
  '.wasm': 'application/wasm',
  '.data': 'application/octet-stream',
  '.png': 'image/png',
  '.webmanifest': 'application/manifest+json',
  '.json': 'application/json',
};

// A folder of sites, one per test, served at http://127.0.0.1:PORT/NAME/.
class Server {
  constructor() {
    this.root = fs.mkdtempSync(path.join(os.tmpdir(), 'jogo-web-'));
    this.sites = 0;
    this.server = http.createServer((request, response) => this.serve(request, response));
  }

  async start() {
    await new Promise((resolve) => this.server.listen(0, '127.0.0.1', resolve));
    this.base = `http://127.0.0.1:${this.server.address().port}`;
  }

  serve(request, response) {
    const name = decodeURIComponent(new URL(request.url, 'http://x').pathname);
    const file = path.join(this.root, path.normalize(name));
    if (!file.startsWith(this.root + path.sep)) {
      response.writeHead(403).end();
      return;
    }
    fs.readFile(file, (error, body) => {
      if (error) {
        response.writeHead(404, { 'Content-Type': 'text/plain' }).end('not found');
        return;
      }
      response.writeHead(200, {
        'Content-Type': TYPES[path.extname(file)] || 'application/octet-stream',
        'Cache-Control': 'no-store',
      });
      response.end(body);
    });
  }

  // A new site with the built game and, unless `data` says otherwise, the
  // shipped data package. `data` is either null (no data package at all) or
  // an object of files below data/ ({'fase1.txt': text, 'img/a.png': bytes}),
  // packed the way the build packs data/. `without` names built files the
  // site leaves out; `extra` holds more files to serve ({'stage.zip': bytes});
  // `from` is the built page's folder (WEB_DIR unless said). Returns the
  // page's address.
  site(data, { without = [], extra = {}, from = WEB_DIR } = {}) {
    const name = `site${++this.sites}`;
    const dir = path.join(this.root, name);
    fs.mkdirSync(dir);
    for (const file of GAME_FILES.filter((f) => !without.includes(f))) {
      fs.mkdirSync(path.dirname(path.join(dir, file)), { recursive: true });
      fs.symlinkSync(path.join(from, file), path.join(dir, file));
    }
    if (data === undefined) {
      for (const file of DATA_FILES.filter((f) => fs.existsSync(path.join(from, f)))) {
        fs.symlinkSync(path.join(from, file), path.join(dir, file));
      }
    } else if (data !== null) {
      packData(data, dir);
    }
    for (const [file, body] of Object.entries(extra)) {
      fs.mkdirSync(path.dirname(path.join(dir, file)), { recursive: true });
      fs.writeFileSync(path.join(dir, file), body);
    }
    return `${this.base}/${name}/index.html`;
  }

  // Stops answering at once, as a server that went away: its port refuses.
  async halt() {
    if (this.server.listening) {
      const closed = new Promise((resolve) => this.server.close(resolve));
      this.server.closeAllConnections();
      await closed;
    }
  }

  async stop() {
    await this.halt();
    fs.rmSync(this.root, { recursive: true, force: true });
  }
}

// Writes `files` under a scratch data/ and packs it into dir/jogo.data and
// dir/jogo-data.json, like the shipped package.
function packData(files, dir) {
  const scratch = fs.mkdtempSync(path.join(os.tmpdir(), 'jogo-data-'));
  try {
    for (const [name, body] of Object.entries(files)) {
      const file = path.join(scratch, 'data', name);
      fs.mkdirSync(path.dirname(file), { recursive: true });
      fs.writeFileSync(file, body);
    }
    execFileSync('python3', [PACK_DATA, path.join(scratch, 'data'), dir],
                 { stdio: ['ignore', 'ignore', 'pipe'] });
  } finally {
    fs.rmSync(scratch, { recursive: true, force: true });
  }
}

// Debian's Chromium, headless, with a fresh profile (--user-data-dir) that is
// removed on close. Without its address bar's pop-up: headless Chromium still
// builds one (two pages of its own, each in a process of its own) for every
// new window, so for every page a test opens, and they load their scripts
// while the game loads, on the same two cores. A player's browser built its
// own long before the game's page opened.
async function launchBrowser() {
  const profile = fs.mkdtempSync(path.join(os.tmpdir(), 'jogo-chromium-'));
  const browser = await puppeteer.launch({
    executablePath: CHROMIUM,
    headless: true,
    userDataDir: profile,
    args: ['--headless', '--no-sandbox', '--disable-gpu', '--disable-quic', '--no-first-run',
           '--disable-background-networking', '--disable-component-update', '--disable-sync',
           '--disable-features=WebUIOmniboxPopup,WebUIOmniboxAimPopup'],
  });
  const close = browser.close.bind(browser);
  browser.close = async () => {
    try {
      await close();
    } finally {
      fs.rmSync(profile, { recursive: true, force: true });
    }
  };
  return browser;
}

// One page in a context of its own, at `url`, in a window of `width` x
// `height` CSS pixels, downloading at most `bytesPerSecond` if given, on a
// touch screen (a phone's) if `touch`. The page's console goes to
// `page.consoleLines`. `watch`, a function or its source, runs in the page
// before any of its own scripts (to record what it shows).
async function openGame(browser, url, { width = 1000, height = 700, bytesPerSecond,
                                        touch = false, watch } = {}) {
  const context = await browser.createBrowserContext();
  const page = await context.newPage();
  page.consoleLines = [];
  page.on('console', (message) => page.consoleLines.push(message.text()));
  page.on('pageerror', (error) => page.consoleLines.push(`pageerror: ${error.message}`));
  await page.setViewport({ width, height, hasTouch: touch, isMobile: touch,
                           isLandscape: touch && width > height });
  if (bytesPerSecond) {
    await page.emulateNetworkConditions({ download: bytesPerSecond, upload: bytesPerSecond,
                                          latency: 0 });
  }
  if (watch) {
    await page.evaluateOnNewDocument(watch);
  }
  await page.goto(url);
  page.closeAll = () => context.close();
  return page;
}

// Waits until the page is in `phase` (loading, playing, over, failed) and
// returns the overlay's text; a timeout says what the page showed instead.
async function waitPhase(page, phase, timeout = 30000) {
  try {
    await page.waitForFunction((want) => document.body.dataset.phase === want,
                               { timeout, polling: 50 }, phase);
  } catch (error) {
    const seen = await page.evaluate(() => `${document.body.dataset.phase}: ` +
                                           document.getElementById('overlay').innerText);
    throw new Error(`page not "${phase}" after ${timeout} ms; it shows ${seen}\n` +
                    `console:\n${page.consoleLines.join('\n')}`);
  }
  return page.evaluate(() => document.getElementById('overlay').innerText);
}

// The lines of the page's game log, in order.
function logLines(page) {
  return page.evaluate(() => Array.from(document.querySelectorAll('#log-lines > div'),
                                        (row) => row.textContent));
}

// Waits until a line of the game log matches `pattern`; returns its index and match.
async function waitLine(page, pattern, { timeout = 10000, from = 0 } = {}) {
  try {
    const handle = await page.waitForFunction((source, flags, start) => {
      const rows = document.querySelectorAll('#log-lines > div');
      const re = new RegExp(source, flags);
      for (let i = start; i < rows.length; i++) {
        const m = re.exec(rows[i].textContent);
        if (m) {
          return { index: i, match: Array.from(m) };
        }
      }
      return false;
    }, { timeout, polling: 50 }, pattern.source, pattern.flags, from);
    return handle.jsonValue();
  } catch (error) {
    throw new Error(`no log line like ${pattern} in ${timeout} ms; the log:\n` +
                    (await logLines(page)).join('\n'));
  }
}

// A hash of each row y0..y0+rows-1 of the canvas's own pixels (800x600, not
// scaled) between columns x0 and x0+width-1: equal rows, equal hashes.
function rowHashes(page, x0, y0, width, rows) {
  return page.evaluate((x0, y0, w, rows) => {
    const data = document.getElementById('canvas').getContext('2d')
                   .getImageData(x0, y0, w, rows).data;
    const hashes = [];
    for (let y = 0; y < rows; y++) {
      let hash = 0x811c9dc5; // FNV-1a
      for (let i = y * w * 4; i < (y + 1) * w * 4; i++) {
        hash = Math.imul(hash ^ data[i], 16777619);
      }
      hashes.push(hash >>> 0);
    }
    return hashes;
  }, x0, y0, width, rows);
}

// Bounding box [left, top, right, bottom] of the opaque pixels of exactly
// `rgb` on the canvas; null when there are none.
function colourBox(page, rgb) {
  return page.evaluate(([r, g, b]) => {
    const data = document.getElementById('canvas').getContext('2d')
                   .getImageData(0, 0, 800, 600).data;
    let box = null;
    for (let i = 0; i < data.length; i += 4) {
      if (data[i] === r && data[i + 1] === g && data[i + 2] === b && data[i + 3] === 255) {
        const x = (i / 4) % 800;
        const y = Math.floor(i / 4 / 800);
        box = box ? [Math.min(box[0], x), Math.min(box[1], y), Math.max(box[2], x),
                     Math.max(box[3], y)]
                  : [x, y, x, y];
      }
    }
    return box;
  }, rgb);
}

// Resolves after the browser has drawn `count` more frames.
function animationFrames(page, count) {
  return page.evaluate((n) => new Promise((resolve) => {
    const step = () => (--n <= 0 ? resolve() : requestAnimationFrame(step));
    requestAnimationFrame(step);
  }), count);
}

// What was thrown into the page and not caught.
function pageErrors(page) {
  return page.consoleLines.filter((line) => line.startsWith('pageerror:'));
}

// For a test file: a server and a browser started before its tests (the
// built game checked first) and stopped after them, as `session.server` and
// `session.browser`.
function useBrowser({ before, after }) {
  const session = { server: null, browser: null };
  before(async () => {
    for (const file of ['index.html', 'jogo.js', 'jogo.wasm', 'jogo.data']) {
      if (!fs.existsSync(path.join(WEB_DIR, file))) {
        throw new Error(`${file} not built: run make web`);
      }
    }
    session.server = new Server();
    await session.server.start();
    session.browser = await launchBrowser();
  });
  after(async () => {
    if (session.browser) {
      await session.browser.close();
    }
    if (session.server) {
      await session.server.stop();
    }
  });
  return session;
}

module.exports = {
  useBrowser, pageErrors,
  SOURCE_DIR, WEB_DIR, Server, launchBrowser, openGame, waitPhase, logLines, waitLine,
  rowHashes, colourBox, animationFrames, packData,
};
