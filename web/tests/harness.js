// What the browser tests and benchmarks share: the test server (server.js),
// the browser (browsers.js), a page of the game in it, what a failing test
// leaves behind, and ways to read what the page shows.
//
// A test that needs what only Chromium has (touch emulation, network
// emulation, a file chooser, CDP) says so with onlyIn, and is skipped in the
// other engines with the reason.
'use strict';

const fs = require('fs');
const path = require('path');
const { SOURCE_DIR, WEB_DIR, SERVERS, Server, packData } = require('./server');
const { ENGINES, ENGINE, launchChromium, launchBrowser } = require('./browsers');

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
