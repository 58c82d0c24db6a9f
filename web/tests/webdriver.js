// WebKitGTK for the browser tests: WebKitWebDriver spoken to over plain
// WebDriver HTTP (fetch), behind the part of puppeteer's Browser and Page
// that the tests use, so that a test reads the same in every engine.
//
// A browser context is a WebDriver session of its own (its own MiniBrowser),
// with one page; WebKitWebDriver holds one session at a time. What WebDriver
// cannot do (touch, network or processor emulation, CDP) throws, naming
// Chromium; tests that need it skip themselves in this engine (harness.js,
// onlyIn).
//
// Two things puppeteer does from inside the browser are done around it here:
// - the page's console and uncaught errors are caught by a script put at the
//   top of every HTML page the test server sends (`pageHooks`), and read back
//   with each command (`page.consoleLines`, as puppeteer's console events);
// - `evaluateOnNewDocument` scripts go into the HTML the same way: the
//   harness's server adds them for the page's site (`browser.injectInto`).
'use strict';

const { spawn } = require('child_process');
const { EventEmitter } = require('events');
const net = require('net');

// Runs in the page: calls report(message) for each error or rejection that
// reaches the window and that no handler of the page's own took
// (preventDefault), which is what Chromium reports as uncaught.
function uncaught(report) {
  const later = (event, message) => setTimeout(() => {
    if (!event.defaultPrevented) {
      report(message);
    }
  });
  addEventListener('error', (e) => later(e, (e.error && e.error.message) || e.message));
  addEventListener('unhandledrejection', (e) => later(
    e, (e.reason && e.reason.message) || String(e.reason)));
}

// WebDriver's code points for the keys the tests press.
const KEYS = {
  ArrowLeft: '\uE012', ArrowUp: '\uE013', ArrowRight: '\uE014', ArrowDown: '\uE015',
  Escape: '\uE00C', Enter: '\uE007', Tab: '\uE004', Backspace: '\uE003', Space: ' ',
  Shift: '\uE008', Control: '\uE009', Alt: '\uE00A',
};

// Put first into every HTML page a WebDriver page loads from the test server:
// console lines and uncaught errors kept until the next command reads them.
const pageHooks = `(() => {
  if (window.__jogoConsole) return;
  const lines = window.__jogoConsole = [];
  for (const kind of ['log', 'info', 'warn', 'error', 'debug']) {
    const original = console[kind];
    console[kind] = function (...args) {
      lines.push(['console', args.map(String).join(' ')]);
      return original.apply(this, args);
    };
  }
  (${uncaught.toString()})((message) => lines.push(['pageerror', message]));
})();`;

class NeedsChromium extends Error {
  constructor(what) {
    super(`${what} needs Chromium (CDP); this test runs in WebKitGTK over WebDriver`);
  }
}

function freePort() {
  return new Promise((resolve, reject) => {
    const server = net.createServer();
    server.on('error', reject);
    server.listen(0, '127.0.0.1', () => {
      const { port } = server.address();
      server.close(() => resolve(port));
    });
  });
}

const sleep = (ms) => new Promise((resolve) => setTimeout(resolve, ms));

// The processes the tests started (a driver, an X server), stopped when the
// test process ends however it ends: a run stopped by its time limit (a
// signal) leaves none behind.
const owned = new Set();
function stopOwned() {
  for (const child of owned) {
    child.kill();
  }
}
function ownChild(child) {
  if (owned.size === 0 && !ownChild.hooked) {
    ownChild.hooked = true;
    process.on('exit', stopOwned);
    for (const signal of ['SIGTERM', 'SIGINT', 'SIGHUP']) {
      process.once(signal, () => {
        stopOwned();
        process.exit(128 + require('os').constants.signals[signal]);
      });
    }
  }
  owned.add(child);
  child.once('exit', () => owned.delete(child));
  return child;
}

// The source of `fn` (a function or an expression) called with `args` in the
// page, its result (a promise's too) handed to WebDriver's callback as JSON
// with the console lines since the last command and the page's address.
// Every source goes into the script WebDriver runs, never through the page's
// eval: the page's Content-Security-Policy allows no eval.
function wrap(fn, args) {
  const call = typeof fn === 'function'
    ? `(${fn.toString()}).apply(null, ${JSON.stringify(args)})`
    : `(${fn})`;
  return `const done = arguments[arguments.length - 1];
const drain = () => (window.__jogoConsole ? window.__jogoConsole.splice(0) : []);
Promise.resolve().then(() => ${call}).then(
  (value) => done(JSON.stringify({ value: value === undefined ? null : value,
                                   undefined: value === undefined, console: drain(),
                                   href: location.href })),
  (error) => done(JSON.stringify({ error: String(error && error.stack || error),
                                   message: String(error && error.message || error),
                                   console: drain(), href: location.href })));`;
}

class WebDriverPage extends EventEmitter {
  constructor(context, base, session) {
    super();
    this.context = context;
    this.base = base;
    this.session = session;
    this.queue = Promise.resolve();
    this.href = 'about:blank';
    this.initScripts = [];
    this.keyboard = {
      down: (key) => this.keys([['keyDown', key]]),
      up: (key) => this.keys([['keyUp', key]]),
      press: (key) => this.keys([['keyDown', key], ['keyUp', key]]),
    };
  }

  // One WebDriver command, after those sent before it: a session takes its
  // commands one at a time, in the order the test gave them.
  command(method, path, body) {
    const run = async () => {
      const response = await fetch(`${this.base}/session/${this.session}${path}`, {
        method, headers: { 'Content-Type': 'application/json' },
        body: body === undefined ? undefined : JSON.stringify(body),
      });
      const reply = await response.json();
      if (reply.value && reply.value.error) {
        // A session that is gone under a test (no message from the driver):
        // its page's process crashed or hung, and the driver closed it.
        const gone = reply.value.error === 'invalid session id' && !reply.value.message
          ? 'the session is gone (its page crashed or hung)' : reply.value.message;
        const error = new Error(`WebDriver ${method} ${path}: ${reply.value.error}: ${gone}`);
        error.webdriver = reply.value.error;
        throw error;
      }
      return reply.value;
    };
    const result = this.queue.then(run, run);
    this.queue = result.catch(() => {});
    return result;
  }

  take(reply) {
    const result = JSON.parse(reply);
    this.href = result.href;
    for (const [kind, text] of result.console) {
      if (kind === 'pageerror') {
        this.emit('pageerror', new Error(text));
      } else {
        this.emit('console', { text: () => text });
      }
    }
    if (result.error !== undefined) {
      const error = new Error(`evaluation failed: ${result.message}`);
      error.stack = result.error;
      throw error;
    }
    return result.undefined ? undefined : result.value;
  }

  async evaluate(fn, ...args) {
    return this.take(await this.command('POST', '/execute/async',
                                        { script: wrap(fn, args), args: [] }));
  }

  // fn(the first element that `selector` matches, ...args) in the page.
  $eval(selector, fn, ...args) {
    const first = (s) => {
      const element = document.querySelector(s);
      if (element === null) {
        throw new Error(`no element matches ${s}`);
      }
      return element;
    };
    return this.evaluate(`(${fn.toString()})((${first})(${JSON.stringify(selector)}), ` +
                         `...${JSON.stringify(args)})`);
  }

  // fn(every element that `selector` matches, as an array, ...args) in the page.
  $$eval(selector, fn, ...args) {
    return this.evaluate(`(${fn.toString()})(Array.from(document.querySelectorAll(` +
                         `${JSON.stringify(selector)})), ...${JSON.stringify(args)})`);
  }

  // Polls `fn` in the page every `polling` ms (a number; 'raf' polls each
  // frame) until it returns something truthy, which the handle holds. The
  // page is asked a quarter of a second at a time, so that commands the test
  // sends meanwhile (a key pressed while this waits) are not held up longer.
  async waitForFunction(fn, { timeout = 30000, polling = 'raf' } = {}, ...args) {
    const source = typeof fn === 'function' ? fn.toString() : `() => (${fn})`;
    const poll = (test, every, ms, params) => new Promise((resolve, reject) => {
      const end = performance.now() + ms;
      const tick = () => {
        Promise.resolve().then(() => test(...params)).then((value) => {
          if (value) {
            resolve({ value });
          } else if (performance.now() > end) {
            resolve({ timedOut: true });
          } else if (every === 'raf') {
            requestAnimationFrame(tick);
          } else {
            setTimeout(tick, every);
          }
        }, reject);
      };
      tick();
    });
    const end = Date.now() + timeout;
    for (;;) {
      let result;
      try {
        const ms = Math.max(0, Math.min(250, end - Date.now()));
        result = await this.evaluate(`(${poll})((${source}), ${JSON.stringify(polling)}, ${ms}, ` +
                                     `${JSON.stringify(args)})`);
      } catch (error) {
        // The page went on to another document under the poll (as
        // puppeteer's does, the wait goes on in the new one).
        if (error.webdriver !== 'no such frame') {
          throw error;
        }
        result = { timedOut: true };
      }
      if (!result.timedOut) {
        return { jsonValue: async () => result.value, dispose: async () => {} };
      }
      if (Date.now() >= end) {
        const error = new Error(`Waiting failed: ${timeout}ms exceeded`);
        error.name = 'TimeoutError';
        throw error;
      }
    }
  }

  // The page's next file input opened by a script (the page's buttons call
  // its click()): WebDriver has no file dialog, so the click is taken before
  // the dialog would open, and accept() types the files' paths into that
  // input, which hands the page its files as a dialog would.
  async waitForFileChooser({ timeout = 30000 } = {}) {
    await this.evaluate(() => {
      const click = HTMLInputElement.prototype.click;
      HTMLInputElement.prototype.click = function () {
        if (this.type !== 'file') {
          return click.call(this);
        }
        HTMLInputElement.prototype.click = click;
        this.setAttribute('data-jogo-chosen', '');
        return undefined;
      };
    });
    const end = Date.now() + timeout;
    while (!(await this.evaluate(() => document.querySelector('[data-jogo-chosen]') !== null))) {
      if (Date.now() >= end) {
        throw new Error(`no file chooser opened in ${timeout} ms`);
      }
      await sleep(50);
    }
    return {
      isMultiple: () => false,
      accept: async (files) => {
        const element = await this.command('POST', '/element',
                                           { using: 'css selector', value: '[data-jogo-chosen]' });
        const id = Object.values(element)[0];
        await this.evaluate(() => document.querySelector('[data-jogo-chosen]')
                                    .removeAttribute('data-jogo-chosen'));
        await this.command('POST', `/element/${id}/value`, { text: files.join('\n') });
      },
      cancel: async () => {
        await this.evaluate(() => {
          const input = document.querySelector('[data-jogo-chosen]');
          input.removeAttribute('data-jogo-chosen');
          input.dispatchEvent(new Event('cancel'));
        });
      },
    };
  }

  async keys(steps) {
    await this.command('POST', '/actions', { actions: [{
      type: 'key', id: 'keyboard',
      actions: steps.map(([type, key]) => ({ type, value: KEYS[key] || key })),
    }] });
  }

  async click(selector) {
    const element = await this.command('POST', '/element',
                                       { using: 'css selector', value: selector });
    const id = Object.values(element)[0];
    await this.command('POST', `/element/${id}/click`, {});
  }

  // The viewport (innerWidth x innerHeight) made `width` x `height`: the
  // window's size, less what the browser's own frame takes of it. The window
  // may take a size, and its frame its height, a while after the command
  // returns (on a busy machine, later than the page's next look): each try
  // starts from the size the window has then, until the page sees the one
  // asked for, or says what it saw.
  async setViewport({ width, height, hasTouch = false, isMobile = false, timeout = 30000 }) {
    if (hasTouch || isMobile) {
      throw new NeedsChromium('touch emulation');
    }
    const deadline = Date.now() + timeout;
    let rect = { width, height };
    for (;;) {
      await this.command('POST', '/window/rect', rect);
      const inner = await this.evaluate(() => [innerWidth, innerHeight]);
      if (inner[0] === width && inner[1] === height) {
        return;
      }
      if (Date.now() > deadline) {
        throw new Error(`the viewport stayed ${inner[0]} x ${inner[1]}, not ${width} x ${height}`);
      }
      const outer = await this.command('GET', '/window/rect');
      rect = { width: outer.width + width - inner[0], height: outer.height + height - inner[1] };
    }
  }

  async evaluateOnNewDocument(fn) {
    this.initScripts.push(typeof fn === 'function' ? `(${fn.toString()})();` : fn);
  }

  async goto(url) {
    await this.context.browser.injectInto(url, [pageHooks, ...this.initScripts].join('\n'));
    await this.command('POST', '/url', { url });
    this.href = url;
  }

  async reload() {
    await this.command('POST', '/refresh', {});
  }

  // Resolves when another document than the current one has loaded.
  async waitForNavigation({ timeout = 30000 } = {}) {
    const mark = `nav${Math.random()}`;
    await this.evaluate((m) => {
      window.__jogoDocument = m;
    }, mark);
    const end = Date.now() + timeout;
    while (Date.now() < end) {
      try {
        if (await this.evaluate((m) => window.__jogoDocument !== m &&
                                       document.readyState !== 'loading', mark)) {
          return;
        }
      } catch (error) {
        // The old document went away under the script: look again.
      }
      await sleep(50);
    }
    throw new Error(`no navigation in ${timeout} ms`);
  }

  async title() {
    return this.command('GET', '/title');
  }

  url() {
    return this.href;
  }

  async screenshot({ path } = {}) {
    const png = Buffer.from(await this.command('GET', '/screenshot'), 'base64');
    if (path) {
      require('fs').writeFileSync(path, png);
    }
    return png;
  }

  createCDPSession() {
    throw new NeedsChromium('a CDP session');
  }

  emulateNetworkConditions() {
    throw new NeedsChromium('network emulation');
  }

  tap() {
    throw new NeedsChromium('a tap');
  }
}

class WebDriverContext {
  constructor(browser) {
    this.browser = browser;
    this.pages = [];
  }

  async newPage() {
    const response = await fetch(`${this.browser.base}/session`, {
      method: 'POST', headers: { 'Content-Type': 'application/json' },
      body: JSON.stringify({ capabilities: { alwaysMatch: {
        timeouts: { script: 600000, pageLoad: 120000, implicit: 0 } } } }),
    });
    const reply = await response.json();
    if (!reply.value || !reply.value.sessionId) {
      throw new Error(`WebKitWebDriver gave no session: ${JSON.stringify(reply)}`);
    }
    const page = new WebDriverPage(this, this.browser.base, reply.value.sessionId);
    this.pages.push(page);
    return page;
  }

  async close() {
    const pages = this.pages.splice(0);
    for (const page of pages) {
      await fetch(`${this.browser.base}/session/${page.session}`, { method: 'DELETE' })
        .catch(() => {});
    }
  }
}

// WebKitWebDriver on a free port, with `env` (DISPLAY), ready for sessions.
// `injectInto(url, source)` is how a page's scripts reach the HTML it loads.
class WebDriverBrowser {
  static async launch({ driver = 'WebKitWebDriver', env = process.env, injectInto }) {
    const port = await freePort();
    const child = ownChild(spawn(driver, [`--port=${port}`, '--host=127.0.0.1'],
                                 { env, stdio: ['ignore', 'ignore', 'pipe'] }));
    let output = '';
    child.stderr.on('data', (data) => {
      output += data;
    });
    const browser = new WebDriverBrowser(child, `http://127.0.0.1:${port}`, injectInto);
    const end = Date.now() + 20000;
    while (Date.now() < end) {
      if (child.exitCode !== null) {
        break;
      }
      try {
        const status = await (await fetch(`${browser.base}/status`)).json();
        if (status.value && status.value.ready) {
          return browser;
        }
      } catch (error) {
        // Not listening yet.
      }
      await sleep(100);
    }
    child.kill();
    throw new Error(`${driver} did not start: ${output}`);
  }

  constructor(child, base, injectInto) {
    this.child = child;
    this.base = base;
    this.injectInto = injectInto || (async () => {});
    this.contexts = [];
  }

  async createBrowserContext() {
    const context = new WebDriverContext(this);
    this.contexts.push(context);
    return context;
  }

  async close() {
    for (const context of this.contexts.splice(0)) {
      await context.close();
    }
    const exited = new Promise((resolve) => {
      if (this.child.exitCode !== null) {
        resolve();
      } else {
        this.child.once('exit', resolve);
      }
    });
    this.child.kill();
    await exited;
  }
}

module.exports = { WebDriverBrowser, pageHooks, uncaught, ownChild };
