// The browser of the engine under test, JOGO_ENGINE: `chromium` (the
// default; Debian's, through puppeteer-core over CDP), `firefox` (Firefox
// ESR, through puppeteer-core over WebDriver BiDi) or `webkit` (WebKitGTK's
// MiniBrowser, through WebKitWebDriver over plain WebDriver, webdriver.js,
// in a private Xvfb), each with a fresh profile.
'use strict';

const { spawn } = require('child_process');
const fs = require('fs');
const os = require('os');
const path = require('path');
const puppeteer = require('puppeteer-core');
const { SERVERS } = require('./server');

const CHROMIUM = process.env.JOGO_CHROMIUM || '/usr/bin/chromium';
const FIREFOX = process.env.JOGO_FIREFOX || '/usr/bin/firefox-esr';
const WEBKIT_DRIVER = process.env.JOGO_WEBKIT_DRIVER || 'WebKitWebDriver';
const ENGINES = ['chromium', 'firefox', 'webkit'];
const ENGINE = process.env.JOGO_ENGINE || 'chromium';
if (!ENGINES.includes(ENGINE)) {
  throw new Error(`JOGO_ENGINE=${ENGINE}: the engines are ${ENGINES.join(', ')}`);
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

module.exports = { ENGINES, ENGINE, launchChromium, launchBrowser };
