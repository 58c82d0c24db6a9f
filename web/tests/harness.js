// What the browser tests and benchmarks share: folders to serve (the built
// page with the shipped data, or with a data package of a test's own), a
// local web server, a browser, and ways to read what the page shows.
//
// The browser is the engine JOGO_ENGINE names: `chromium` (the default;
// Debian's, through puppeteer-core over CDP), `firefox` (Firefox ESR, through
// puppeteer-core over WebDriver BiDi) or `webkit` (WebKitGTK's MiniBrowser,
// through WebKitWebDriver over plain WebDriver, webdriver.js, in a private
// Xvfb). A test that needs what only Chromium has (touch emulation, network
// emulation, a file chooser, CDP) says so with onlyIn, and is skipped
// elsewhere with the reason.
'use strict';

const { execFileSync, spawn } = require('child_process');
const fs = require('fs');
const http = require('http');
const os = require('os');
const path = require('path');
const puppeteer = require('puppeteer-core');
const zlib = require('zlib');

const SOURCE_DIR = path.resolve(__dirname, '..', '..');
const WEB_DIR = path.resolve(process.env.JOGO_WEB_DIR || path.join(SOURCE_DIR, 'build', 'web'));
const PACK_DATA = path.join(__dirname, '..', '..', 'tools', 'packdata.py');
const CHROMIUM = process.env.JOGO_CHROMIUM || '/usr/bin/chromium';
const FIREFOX = process.env.JOGO_FIREFOX || '/usr/bin/firefox-esr';
const WEBKIT_DRIVER = process.env.JOGO_WEBKIT_DRIVER || 'WebKitWebDriver';
const ENGINES = ['chromium', 'firefox', 'webkit'];
const ENGINE = process.env.JOGO_ENGINE || 'chromium';
if (!ENGINES.includes(ENGINE)) {
  throw new Error(`JOGO_ENGINE=${ENGINE}: the engines are ${ENGINES.join(', ')}`);
}

// Whether the engine under test emulates a touch screen (a phone): Chromium
// alone does.
const TOUCH = ENGINE === 'chromium';

// The cases of a test's table that this engine can play: those on a touch
// screen (`viewportOf(c).touch`) only where it is emulated; each left out is
// said in the test's output (`t.diagnostic`).
function casesHere(t, cases, viewportOf = (c) => c.viewport) {
  return cases.filter((c) => {
    if (viewportOf(c) && viewportOf(c).touch && !TOUCH) {
      t.diagnostic(`${c.name || c[0]}: not in ${ENGINE}, a touch screen is emulated in ` +
                   'Chromium alone');
      return false;
    }
    return true;
  });
}

// For a test (node:test's options) that runs only in `engines`: skipped in
// the others, with `why` as the reason shown.
function onlyIn(engines, why) {
  return engines.includes(ENGINE) ? {} : { skip: `not in ${ENGINE}: ${why}` };
}

// Where a failing test leaves what shows why (a screenshot of each page it
// had open, the game's lines, the page's console), in a folder of its own
// named after the engine and the test: build/test-failures/ in the source
// tree, or JOGO_TEST_FAILURES.
const FAILURES_DIR = path.resolve(process.env.JOGO_TEST_FAILURES ||
                                  path.join(SOURCE_DIR, 'build', 'test-failures'));

// The test servers running, by their address, so that a WebDriver page's
// scripts can be put into the pages its site serves.
const SERVERS = new Map();

// The site's files as `make web` lists them (sitefiles.js): the page and the
// game, and the data package apart; read when a site is first made, so a
// test of the harness alone needs no build. jogo-data.js is how builds before
// jogo-data.json loaded their package (a benchmark's baseline may be one).
let siteFiles = null;
function builtSiteFiles() {
  if (siteFiles === null) {
    const list = path.join(WEB_DIR, 'sitefiles.js');
    if (!fs.existsSync(list)) {
      throw new Error(`no ${list}: build the page first (make web)`);
    }
    const built = require(list);
    siteFiles = { game: built.game, data: [...built.data, 'jogo-data.js'] };
  }
  return siteFiles;
}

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
    this.injections = new Map(); // site name -> script put first into its HTML
    this.paces = new Map(); // site name -> bytes a second it sends at most
    this.links = new Map(); // site name -> the one slow link all its responses share
    this.gzipSites = new Set(); // sites whose files go out gzip-compressed when asked
    this.gzipped = new Map(); // file -> { mtimeMs, body } compressed once
    this.sent = new Map(); // site name -> [[file, bytes as sent], ...]
    this.holds = new Map(); // 'site/file' -> the hold on that file (hold())
    this.redirects = new Map(); // 'site/file' -> where a request for it is sent (redirect())
    this.corsSites = new Set(); // sites whose files any site's page may fetch
    this.server = http.createServer((request, response) => this.serve(request, response));
  }

  async start() {
    await new Promise((resolve) => this.server.listen(0, '127.0.0.1', resolve));
    this.base = `http://127.0.0.1:${this.server.address().port}`;
    SERVERS.set(this.base, this);
  }

  // The site's HTML with `source` run first, before any script of its own.
  inject(site, source) {
    this.injections.set(site, source);
  }

  // What the site sent, each response's body as it went out (compressed when
  // it was): { bytes, files: [[name below the site, bytes], ...] }.
  served(site) {
    const files = this.sent.get(site) || [];
    return { bytes: files.reduce((sum, [, bytes]) => sum + bytes, 0), files };
  }

  // The file's body gzip-compressed (level 9: a server's precompressed copy).
  gzipOf(file, body) {
    const mtimeMs = fs.statSync(file).mtimeMs;
    const kept = this.gzipped.get(file);
    if (kept && kept.mtimeMs === mtimeMs) {
      return kept.body;
    }
    const packed = zlib.gzipSync(body, { level: 9 });
    this.gzipped.set(file, { mtimeMs, body: packed });
    return packed;
  }

  // The site behind one slow link, as a phone's network: each response waits
  // `latency` ms (a round trip) before it starts, then all the site's
  // responses under way share `bytesPerSecond`, whoever asked (the page, its
  // workers, its service worker).
  link(site, { bytesPerSecond, latency = 0 }) {
    this.links.set(site, { bytesPerSecond, latency, sending: [], timer: null });
  }

  // Sends `body` over the site's link (link()), a twentieth of a second's
  // bytes every 50 ms shared evenly among the responses under way.
  sendOverLink(link, response, body) {
    setTimeout(() => {
      link.sending.push({ response, body, sent: 0 });
      if (link.timer) {
        return;
      }
      const tick = () => {
        let budget = link.bytesPerSecond / 20;
        link.sending = link.sending.filter((s) => !s.response.destroyed);
        while (budget >= 1 && link.sending.length > 0) {
          const share = Math.max(1, Math.floor(budget / link.sending.length));
          for (const s of link.sending) {
            const end = Math.min(s.body.length, s.sent + share);
            s.response.write(s.body.subarray(s.sent, end));
            budget -= end - s.sent;
            s.sent = end;
            if (s.sent === s.body.length) {
              s.response.end();
            }
          }
          link.sending = link.sending.filter((s) => s.sent < s.body.length);
        }
        link.timer = link.sending.length > 0 ? setTimeout(tick, 50) : null;
      };
      link.timer = setTimeout(tick, 0);
    }, link.latency);
  }

  // Holds the site's `file` (its name below the site) part way: each
  // response for it sends its first `bytes` (half the body unless said),
  // then waits until `release()`, whatever the machine's speed. `sent` resolves
  // when the first part of a response has gone out. A server that stops ends
  // what it holds.
  hold(site, file, { bytes } = {}) {
    let release;
    const released = new Promise((resolve) => {
      release = resolve;
    });
    let sent;
    const hold = { bytes, released, sent: new Promise((resolve) => {
      sent = resolve;
    }) };
    hold.markSent = sent;
    this.holds.set(`${site}/${file}`, hold);
    return { release: () => release(), sent: hold.sent };
  }

  // A request for the site's `file` (its name below the site) answered with
  // a redirect (302) to `location`, an address of this site or any other.
  redirect(site, file, location) {
    this.redirects.set(`${site}/${file}`, location);
  }

  // The site's files sent to a page of any site that asks (CORS), as a site
  // that shares its files would.
  shareWithAnySite(site) {
    this.corsSites.add(site);
  }

  // The site's files sent at `bytesPerSecond` at most, each on its own (what
  // Chromium's network emulation does, for the engines without one).
  pace(site, bytesPerSecond) {
    this.paces.set(site, bytesPerSecond);
  }

  serve(request, response) {
    const name = decodeURIComponent(new URL(request.url, 'http://x').pathname);
    const file = path.join(this.root, path.normalize(name));
    if (!file.startsWith(this.root + path.sep)) {
      response.writeHead(403).end();
      return;
    }
    const redirect = this.redirects.get(name.slice(1));
    if (redirect) {
      response.writeHead(302, { Location: redirect, 'Cache-Control': 'no-store' }).end();
      return;
    }
    fs.readFile(file, (error, body) => {
      if (error) {
        response.writeHead(404, { 'Content-Type': 'text/plain' }).end('not found');
        return;
      }
      const site = name.split('/')[1];
      const injected = this.injections.get(site);
      if (injected && path.extname(file) === '.html') {
        body = Buffer.from(body.toString('utf8').replace(
          /<head>/i, () => `<head><script>${injected.replace(/<\/script/gi, '<\\/script')}</script>`));
      }
      const headers = {
        'Content-Type': TYPES[path.extname(file)] || 'application/octet-stream',
        'Cache-Control': 'no-store',
      };
      if (this.corsSites.has(site)) {
        headers['Access-Control-Allow-Origin'] = '*';
      }
      if (this.gzipSites.has(site) && /\bgzip\b/.test(request.headers['accept-encoding'] || '')) {
        body = injected ? zlib.gzipSync(body, { level: 9 }) : this.gzipOf(file, body);
        headers['Content-Encoding'] = 'gzip';
        headers.Vary = 'Accept-Encoding';
      }
      headers['Content-Length'] = body.length;
      response.writeHead(200, headers);
      if (!this.sent.has(site)) {
        this.sent.set(site, []);
      }
      this.sent.get(site).push([name.slice(site.length + 2), body.length]);
      const hold = this.holds.get(name.slice(1));
      if (hold) {
        const part = Math.min(body.length, hold.bytes === undefined ? body.length >> 1
                                                                    : hold.bytes);
        response.write(body.subarray(0, part), () => hold.markSent());
        hold.released.then(() => {
          if (!response.destroyed) {
            response.end(body.subarray(part));
          }
        });
        return;
      }
      const link = this.links.get(site);
      if (link) {
        this.sendOverLink(link, response, body);
        return;
      }
      const pace = this.paces.get(site);
      if (!pace) {
        response.end(body);
        return;
      }
      // A twentieth of a second's bytes every 50 ms.
      const step = Math.max(1, Math.floor(pace / 20));
      let sent = 0;
      const send = () => {
        if (response.destroyed) {
          return;
        }
        const end = Math.min(body.length, sent + step);
        response.write(body.subarray(sent, end));
        sent = end;
        if (sent < body.length) {
          setTimeout(send, 50);
        } else {
          response.end();
        }
      };
      send();
    });
  }

  // A new site with the built game and, unless `data` says otherwise, the
  // shipped data package. `data` is either null (no data package at all) or
  // an object of files below data/ ({'fase1.txt': text, 'img/a.png': bytes}),
  // packed the way the build packs data/. `without` names built files the
  // site leaves out; `extra` holds more files to serve ({'stage.zip': bytes});
  // `from` is the built page's folder (WEB_DIR unless said); `gzip` sends its
  // files gzip-compressed to a browser that asks, as a web server would.
  // Returns the page's address.
  site(data, { without = [], extra = {}, from = WEB_DIR, gzip = false } = {}) {
    const name = `site${++this.sites}`;
    if (gzip) {
      this.gzipSites.add(name);
    }
    const dir = path.join(this.root, name);
    fs.mkdirSync(dir);
    const { game, data: dataFiles } = builtSiteFiles();
    for (const file of game.filter((f) => !without.includes(f))) {
      fs.mkdirSync(path.dirname(path.join(dir, file)), { recursive: true });
      fs.symlinkSync(path.join(from, file), path.join(dir, file));
    }
    if (data === undefined) {
      for (const file of dataFiles.filter((f) => fs.existsSync(path.join(from, f)))) {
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
    SERVERS.delete(this.base);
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

// `browser`, named as its engine, its profile folder removed when it closes.
function withProfile(browser, profile, engine) {
  const close = browser.close.bind(browser);
  browser.close = async () => {
    try {
      await close();
    } finally {
      fs.rmSync(profile, { recursive: true, force: true });
    }
  };
  browser.jogoEngine = engine;
  return browser;
}

// Debian's Chromium, headless, with a fresh profile (--user-data-dir) that is
// removed on close. Without its address bar's pop-up: headless Chromium still
// builds one (two pages of its own, each in a process of its own) for every
// new window, so for every page a test opens, and they load their scripts
// while the game loads, on the same two cores. A player's browser built its
// own long before the game's page opened.
async function launchChromium() {
  const profile = fs.mkdtempSync(path.join(os.tmpdir(), 'jogo-chromium-'));
  const browser = await puppeteer.launch({
    executablePath: CHROMIUM,
    headless: true,
    userDataDir: profile,
    args: ['--headless', '--no-sandbox', '--disable-gpu', '--disable-quic', '--no-first-run',
           '--disable-background-networking', '--disable-component-update', '--disable-sync',
           '--disable-features=WebUIOmniboxPopup,WebUIOmniboxAimPopup'],
  });
  return withProfile(browser, profile, 'chromium');
}

// Firefox ESR, headless, over WebDriver BiDi, with a fresh profile.
async function launchFirefox() {
  const profile = fs.mkdtempSync(path.join(os.tmpdir(), 'jogo-firefox-'));
  const browser = await puppeteer.launch({
    browser: 'firefox',
    executablePath: FIREFOX,
    headless: true,
    userDataDir: profile,
    extraPrefsFirefox: {
      // No updates, telemetry or first-run pages fetched while the game loads.
      'app.update.enabled': false,
      'browser.shell.checkDefaultBrowser': false,
      'datareporting.policy.dataSubmissionEnabled': false,
      'toolkit.telemetry.reportingpolicy.firstRun': false,
    },
  });
  return withProfile(browser, profile, 'firefox');
}

// A private X server for a browser with no headless mode; resolves to its
// DISPLAY and a function that stops it.
async function startXvfb() {
  const xvfb = require('./webdriver').ownChild(
    spawn('Xvfb', ['-displayfd', '3', '-screen', '0', '1280x1024x24', '-nolisten', 'tcp',
                   '-noreset'], { stdio: ['ignore', 'ignore', 'pipe', 'pipe'] }));
  const display = await new Promise((resolve, reject) => {
    let text = '';
    let log = '';
    xvfb.stderr.on('data', (data) => {
      log += data;
    });
    xvfb.stdio[3].on('data', (data) => {
      text += data;
      if (text.endsWith('\n')) {
        resolve(`:${text.trim()}`);
      }
    });
    xvfb.on('exit', (code) => reject(new Error(`Xvfb exited (${code}): ${log}`)));
  });
  const stop = () => new Promise((resolve) => {
    if (xvfb.exitCode !== null) {
      resolve();
      return;
    }
    xvfb.once('exit', resolve);
    xvfb.kill();
  });
  return { display, stop };
}

// WebKitGTK's MiniBrowser, one per browser context, through WebKitWebDriver
// in a private Xvfb.
async function launchWebKit() {
  const { WebDriverBrowser } = require('./webdriver');
  const x = await startXvfb();
  let browser;
  try {
    browser = await WebDriverBrowser.launch({
      driver: WEBKIT_DRIVER,
      env: { ...process.env, DISPLAY: x.display },
      injectInto: async (url, source) => {
        const address = new URL(url);
        const server = SERVERS.get(address.origin);
        if (server) {
          server.inject(address.pathname.split('/')[1], source);
        }
      },
    });
  } catch (error) {
    await x.stop();
    throw error;
  }
  const close = browser.close.bind(browser);
  browser.close = async () => {
    try {
      await close();
    } finally {
      await x.stop();
    }
  };
  browser.jogoEngine = 'webkit';
  return browser;
}

// The browser of the engine under test (JOGO_ENGINE).
function launchBrowser() {
  return { chromium: launchChromium, firefox: launchFirefox, webkit: launchWebKit }[ENGINE]();
}

// One page in a context of its own, at `url`, in a window of `width` x
// `height` CSS pixels, downloading at most `bytesPerSecond` if given (by
// Chromium's network emulation; elsewhere the test server paces the site), on a
// touch screen (a phone's) if `touch`. The page's console goes to
// `page.consoleLines`. `watch`, a function or its source, runs in the page
// before any of its own scripts (to record what it shows).
//
// Chromium alone: `latency` (ms, each request's round trip) and
// `uploadBytesPerSecond` go with `bytesPerSecond` into its network emulation
// (a phone's network); `cpuSlowdown` makes its main thread that many times
// slower (a phone's processor).
async function openGame(browser, url, { width = 1000, height = 700, bytesPerSecond,
                                        latency = 0, uploadBytesPerSecond,
                                        cpuSlowdown, touch = false, watch } = {}) {
  await closeLeft(browser);
  const context = await browser.createBrowserContext();
  try {
    const page = await context.newPage();
    page.consoleLines = [];
    page.on('console', (message) => page.consoleLines.push(message.text()));
    if (browser.jogoEngine === 'firefox') {
      // Firefox reports a rejection that the page took (preventDefault, as
      // the page does with the game's exit) as uncaught all the same: its
      // uncaught errors are read in the page instead, as WebKit's are.
      const { uncaught } = require('./webdriver');
      await page.evaluateOnNewDocument(`(${uncaught})((message) => ` +
                                       'console.log(`pageerror: ${message}`));');
    } else {
      page.on('pageerror', (error) => page.consoleLines.push(`pageerror: ${error.message}`));
    }
    await page.setViewport(touch ? { width, height, hasTouch: true, isMobile: true,
                                     isLandscape: width > height }
                                   : { width, height });
    const chromium = browser.jogoEngine === 'chromium';
    if (cpuSlowdown) {
      if (!chromium) {
        throw new Error('a slower processor is emulated in Chromium alone');
      }
      await page.emulateCPUThrottling(cpuSlowdown);
    }
    if (bytesPerSecond && chromium) {
      await page.emulateNetworkConditions({
        download: bytesPerSecond, upload: uploadBytesPerSecond || bytesPerSecond, latency });
    } else if (bytesPerSecond) {
      const address = new URL(url);
      const server = SERVERS.get(address.origin);
      if (!server) {
        throw new Error(`${url}: a download rate needs Chromium or a test server's site`);
      }
      server.pace(address.pathname.split('/')[1], bytesPerSecond);
    }
    if (watch) {
      await page.evaluateOnNewDocument(watch);
    }
    await page.goto(url);
    track(browser, page, context);
    return page;
  } catch (error) {
    // WebKitWebDriver holds one session at a time: never leave one open.
    await context.close();
    throw error;
  }
}

// Gives `page` its closeAll(). Under useBrowser a test's pages stay open
// after it closes them, until it opens its next page or ends, so that a
// failing test's last page can still be looked at (keepEvidence); WebKit
// holds one page at a time, and gets one. Elsewhere (the benchmarks) a page
// closes when asked.
function track(browser, page, context) {
  let closing = null;
  const close = () => {
    closing = closing || context.close();
    return closing;
  };
  if (!browser.jogoPages) {
    page.closeAll = close;
    return;
  }
  const entry = { page, close, done: false };
  browser.jogoPages.push(entry);
  page.closeAll = async () => {
    entry.done = true;
  };
}

// Closes the pages the test has done with (track).
async function closeLeft(browser) {
  if (!browser.jogoPages) {
    return;
  }
  for (const entry of browser.jogoPages.filter((e) => e.done)) {
    browser.jogoPages.splice(browser.jogoPages.indexOf(entry), 1);
    await entry.close();
  }
}

// `promise`, or after `ms` an error saying that `what` took longer.
function within(promise, ms, what) {
  let timer;
  const late = new Promise((resolve, reject) => {
    timer = setTimeout(() => reject(new Error(`${what}: no answer in ${ms} ms`)), ms);
  });
  return Promise.race([promise, late]).finally(() => clearTimeout(timer));
}

// A test's full name as a folder's: letters, digits, dots and dashes.
function folderName(name) {
  return name.replace(/[^A-Za-z0-9.]+/g, '-').replace(/^-+|-+$/g, '').slice(0, 120);
}

// Writes into `dir` what each of `pages` shows: screenshot.png, the game's
// lines (game-lines.txt), the page's console (console.txt) and its phase,
// address and overlay (page.txt); with more than one page, each file's name
// starts with its page's number. Each part has a time limit of its own (a
// page may hang): what could not be taken says why in its file.
async function keepEvidence(pages, dir) {
  fs.rmSync(dir, { recursive: true, force: true });
  fs.mkdirSync(dir, { recursive: true });
  for (const [i, page] of pages.entries()) {
    const file = (name) => path.join(dir, pages.length > 1 ? `page${i + 1}-${name}` : name);
    try {
      await within(page.screenshot({ path: file('screenshot.png') }), 20000, 'the screenshot');
    } catch (error) {
      fs.writeFileSync(file('screenshot.txt'), `no screenshot: ${error.message}\n`);
    }
    let lines;
    try {
      lines = (await within(logLines(page), 10000, 'the game\'s lines')).join('\n');
    } catch (error) {
      lines = `the game's lines could not be read: ${error.message}`;
    }
    fs.writeFileSync(file('game-lines.txt'), `${lines}\n`);
    let state;
    try {
      state = await within(page.evaluate(() => [
        `address: ${location.href}`, `phase: ${document.body && document.body.dataset.phase}`,
        `overlay: ${(document.getElementById('overlay') || {}).innerText}`].join('\n')),
                           10000, 'the page\'s state');
    } catch (error) {
      state = `the page's state could not be read: ${error.message}`;
    }
    fs.writeFileSync(file('page.txt'), `${state}\n`);
    fs.writeFileSync(file('console.txt'), `${(page.consoleLines || []).join('\n')}\n`);
  }
}

// After each test of a file that uses useBrowser: when it failed, what its
// pages show goes into a folder named after it, and its message names that
// folder; then its pages close.
async function afterTest(browser, t) {
  const entries = browser ? browser.jogoPages.splice(0) : [];
  if (t.passed === false && entries.length > 0) {
    const dir = path.join(FAILURES_DIR, folderName(`${ENGINE}-${t.fullName || t.name}`));
    let said = `what the page showed: ${dir}`;
    try {
      await keepEvidence(entries.map((e) => e.page), dir);
    } catch (error) {
      said = `what the page showed could not be written to ${dir}: ${error.message}`;
    }
    const error = t.error && (t.error.cause || t.error);
    if (error && typeof error === 'object') {
      try {
        error.message = `${error.message}\n${said}`;
      } catch (e) {
        // A message that cannot change: the diagnostic says it.
      }
    }
    t.diagnostic(said);
  }
  for (const entry of entries) {
    await entry.close().catch(() => {});
  }
}

// Waits until the game has drawn frames over `ms` more of its clock (the
// page's time, which the game's tick follows), two frames at least; a
// timeout says how far it got.
async function waitGameTime(page, ms, timeout = 15000) {
  const from = await page.evaluate(() => ({ frames: window.jogoPage.stats.frames,
                                            at: performance.now() }));
  try {
    await page.waitForFunction((n, at, span) => {
      const stats = window.jogoPage.stats;
      return stats.frames >= n + 2 && stats.frameAt[stats.frameAt.length - 1] - at >= span;
    }, { timeout, polling: 50 }, from.frames, from.at, ms);
  } catch (error) {
    const seen = await page.evaluate((at) => {
      const stats = window.jogoPage.stats;
      return `${stats.frames} frames, the last ${Math.round(
        stats.frameAt[stats.frameAt.length - 1] - at)} ms on`;
    }, from.at);
    throw new Error(`the game did not draw ${ms} ms on (from frame ${from.frames}) in ` +
                    `${timeout} ms; it drew ${seen}`);
  }
}

// Waits until the page is in `phase` (loading, playing, over, failed) and
// returns the overlay's text; a timeout says what the page showed instead.
async function waitPhase(page, phase, timeout = 60000) {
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
async function waitLine(page, pattern, { timeout = 20000, from = 0 } = {}) {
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
//
// A failing test's pages are looked at before they close: see afterTest.
function useBrowser({ before, after, afterEach = require('node:test').afterEach }) {
  const session = { server: null, browser: null };
  afterEach((t) => afterTest(session.browser, t));
  before(async () => {
    for (const file of ['index.html', 'jogo.js', 'jogo.wasm', 'jogo.data']) {
      if (!fs.existsSync(path.join(WEB_DIR, file))) {
        throw new Error(`${file} not built: run make web`);
      }
    }
    session.server = new Server();
    await session.server.start();
    session.browser = await launchBrowser();
    session.browser.jogoPages = [];
  });
  after(async () => {
    if (session.browser) {
      for (const entry of session.browser.jogoPages.splice(0)) {
        await entry.close().catch(() => {});
      }
      await session.browser.close();
    }
    if (session.server) {
      await session.server.stop();
    }
  });
  return session;
}

module.exports = {
  ENGINE, ENGINES, TOUCH, onlyIn, casesHere, launchChromium,
  useBrowser, pageErrors,
  SOURCE_DIR, WEB_DIR, Server, launchBrowser, openGame, waitPhase, logLines, waitLine,
  rowHashes, colourBox, animationFrames, waitGameTime, packData, FAILURES_DIR, keepEvidence,
};
