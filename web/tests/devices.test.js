// The browser game on every device, end to end in the engine under test: a
// phone's touch controls and layout, fullscreen, how to play, the clock while
// the page is hidden, offline play, and the page's own mends (Escape with no
// page error, a page opened from a file). Every wait is on what the page shows,
// with a timeout.
'use strict';

const assert = require('assert/strict');
const fflate = require('fflate');
const fs = require('fs');
const path = require('path');
const { after, before, describe, it } = require('node:test');

const h = require('./harness');
const { COLOURS, stage } = require('./stages');

const PHONE = { width: 390, height: 844, touch: true };
const PHONE_SIDEWAYS = { width: 844, height: 390, touch: true };
const DESKTOP = { width: 1280, height: 800 };

const session = h.useBrowser({ before, after });

// Opens a page on a new site, runs body(page), checks that nothing threw
// into the page, and closes it.
async function withGame(data, viewport, body, site = session.server) {
  const page = await h.openGame(session.browser, site.site(data), viewport);
  try {
    await body(page);
    await h.animationFrames(page, 2);
    assert.deepEqual(h.pageErrors(page), [], 'errors thrown into the page');
  } finally {
    await page.closeAll();
  }
}

async function waitShip(page, test, what, timeout = 10000) {
  const end = Date.now() + timeout;
  let box = null;
  while (Date.now() < end) {
    box = await h.colourBox(page, COLOURS.ship.slice(0, 3));
    if (box && test(box)) {
      return box;
    }
    await h.animationFrames(page, 1);
  }
  assert.fail(`${what}: not seen in ${timeout} ms (last ship box ${JSON.stringify(box)})`);
}

function box(page, selector) {
  return page.evaluate((s) => {
    const r = document.querySelector(s).getBoundingClientRect();
    return { left: r.left, top: r.top, right: r.right, bottom: r.bottom, width: r.width,
             height: r.height, shown: getComputedStyle(document.querySelector(s)).visibility };
  }, selector);
}

// Fingers on the pad, at fractions of its radius from its centre
// ([dx, dy], y down); none lifts them all.
async function fingers(page, cdp, points) {
  const pad = await box(page, '#pad');
  const r = pad.width / 2;
  await cdp.send('Input.dispatchTouchEvent', {
    type: points.length === 0 ? 'touchEnd' : 'touchStart',
    touchPoints: points.map(([dx, dy], i) => ({
      x: pad.left + r + dx * r, y: pad.top + r + dy * r, id: i + 1 })),
  });
}

function helpLine(page) {
  return page.evaluate(() => {
    const help = document.getElementById('help');
    return getComputedStyle(help).display === 'none' ? null : help.textContent;
  });
}

// Touch screens are emulated in Chromium alone (CDP): the other engines see
// the desktop page.
const TOUCH = h.onlyIn(['chromium'], 'a touch screen is emulated in Chromium alone');

describe('on a phone', TOUCH, () => {
  it('fills the screen as 4:3 allows, its controls beside the play, upright or sideways',
     async () => {
       const cases = [
         { name: 'upright', viewport: PHONE, canvas: [390, 292] },
         { name: 'sideways', viewport: PHONE_SIDEWAYS, canvas: [520, 390] },
       ];
       for (const c of cases) {
         await withGame(stage(), c.viewport, async (page) => {
           await h.waitPhase(page, 'playing');
           const canvas = await box(page, '#canvas');
           assert.deepEqual([Math.floor(canvas.width), Math.floor(canvas.height)], c.canvas,
                            c.name);
           for (const control of ['#pad', '#end']) {
             const b = await box(page, control);
             assert.equal(b.shown, 'visible', `${c.name}: ${control} hidden`);
             const overlap = Math.max(0, Math.min(b.right, canvas.right) -
                                         Math.max(b.left, canvas.left)) *
                             Math.max(0, Math.min(b.bottom, canvas.bottom) -
                                         Math.max(b.top, canvas.top));
             assert.ok(overlap <= 0.05 * b.width * b.height,
                       `${c.name}: ${control} covers the play (${JSON.stringify(b)})`);
             assert.ok(b.right <= c.viewport.width && b.bottom <= c.viewport.height,
                       `${c.name}: ${control} off the screen`);
           }
         });
       }
     });

  it('steers with the pad, two fingers at once, and ends the game with End', async () => {
    await withGame(stage(), PHONE, async (page) => {
      await h.waitPhase(page, 'playing');
      const cdp = await page.createCDPSession();
      const home = await waitShip(page, (b) => b[3] === 599, 'the ship on the bottom edge');

      await fingers(page, cdp, [[-0.7, 0]]);
      const left = await waitShip(page, (b) => b[0] <= home[0] - 100, 'the ship 100 px left');
      await fingers(page, cdp, []);
      await h.animationFrames(page, 3);
      const still = await h.colourBox(page, COLOURS.ship.slice(0, 3));
      assert.ok(still[0] <= left[0], 'the ship went back');
      await h.animationFrames(page, 10);
      assert.deepEqual(await h.colourBox(page, COLOURS.ship.slice(0, 3)), still,
                       'the ship moves with no finger down');

      // Up with one finger, right with another.
      await fingers(page, cdp, [[0, -0.7]]);
      await fingers(page, cdp, [[0, -0.7], [0.7, 0]]);
      await waitShip(page, (b) => b[1] <= still[1] - 60 && b[0] >= still[0] + 60,
                     'the ship 60 px up and 60 px right');
      await fingers(page, cdp, []);

      await page.tap('#end');
      const text = await h.waitPhase(page, 'over', 5000);
      assert.match(text, /Game over/);
    });
  });
});

describe('how to play', () => {
  // A ship as wide as the canvas: the enemy cannot miss it.
  const crash = stage({ shipSize: [800, 20], enemies: [200] });
  const cases = [
    { name: 'desktop', viewport: DESKTOP, how: /Arrow keys steer.*Escape ends/,
      after: /press Escape to end the game/ },
    { name: 'phone', viewport: PHONE, how: /Steer with the pad.*End/,
      after: /tap End to end the game/, options: TOUCH },
  ];
  for (const c of cases) {
    const title = `${c.name}: says the controls, and after a collision how to end the game`;
    it(title, c.options || {}, async () => {
      await withGame(crash, c.viewport, async (page) => {
        await h.waitPhase(page, 'playing');
        assert.match(await helpLine(page), c.how);
        await h.waitLine(page, /^Control:: NPC\/PC collision$/, { timeout: 10000 });
        await page.waitForFunction((source) => new RegExp(source).test(
          document.getElementById('help').textContent), { timeout: 5000 }, c.after.source);
        assert.match(await helpLine(page), c.after);
      });
    });
  }
});

describe('fullscreen', () => {
  it('goes fullscreen from its button and the F key, and Escape there does not end the game',
     async () => {
       await withGame(stage(), DESKTOP, async (page) => {
         await h.waitPhase(page, 'playing');
         await page.click('#fullscreen');
         await page.waitForFunction(() => document.fullscreenElement !== null, { timeout: 5000 });
         // Headless Chromium hands Escape to the page: it leaves fullscreen.
         await page.keyboard.press('Escape');
         await page.waitForFunction(() => document.fullscreenElement === null, { timeout: 5000 });
         await h.animationFrames(page, 10);
         assert.equal(await page.evaluate(() => document.body.dataset.phase), 'playing',
                      'Escape in fullscreen ended the game');

         await page.keyboard.press('f');
         await page.waitForFunction(() => document.fullscreenElement !== null, { timeout: 5000 });
         await page.keyboard.press('f');
         await page.waitForFunction(() => document.fullscreenElement === null, { timeout: 5000 });
         assert.equal(await page.evaluate(() => document.body.dataset.phase), 'playing');
       });
     });
});

describe('a hidden page', () => {
  function setHidden(page, hidden) {
    return page.evaluate((hide) => {
      Object.defineProperty(document, 'visibilityState',
                            { configurable: true, get: () => (hide ? 'hidden' : 'visible') });
      Object.defineProperty(document, 'hidden', { configurable: true, get: () => hide });
      document.dispatchEvent(new Event('visibilitychange'));
    }, hidden);
  }

  it('stops the stage while hidden, then resumes it where it was', async () => {
    const first = 3000;
    await withGame(stage({ enemies: [first] }), DESKTOP, async (page) => {
      await h.waitPhase(page, 'playing');
      await setHidden(page, true);
      await h.animationFrames(page, 2); // the frame under way when it hid
      const frames = await page.evaluate(() => window.jogoPage.stats.frames);
      const strip = await h.rowHashes(page, 0, 0, 150, 400);

      // About four seconds of the browser's frames: past the enemy's time.
      const hiddenFrom = Date.now();
      await h.animationFrames(page, 240);
      assert.ok(Date.now() - hiddenFrom > first, 'too short a wait to tell');
      assert.equal(await page.evaluate(() => window.jogoPage.stats.frames), frames,
                   'the game drew frames while hidden');
      assert.deepEqual(await h.rowHashes(page, 0, 0, 150, 400), strip, 'the scenery moved');
      assert.equal((await h.logLines(page)).filter((l) => /enemy on screen/.test(l)).length, 0,
                   'an enemy came out while hidden');

      await setHidden(page, false);
      await page.waitForFunction((n) => window.jogoPage.stats.frames > n + 2,
                                 { timeout: 5000 }, frames);
      // The scenery goes on from where it stopped, not four seconds on (200
      // rows at 20 ms a row): up to 120 rows on leaves a slow renderer
      // (WebKitGTK draws 5 to 9 frames a second) its few frames and the read.
      const later = await h.rowHashes(page, 0, 0, 150, 400);
      let shift = null;
      for (let d = 0; d < 120 && shift === null; d++) {
        if (later.slice(d).every((hash, y) => hash === strip[y])) {
          shift = d;
        }
      }
      assert.notEqual(shift, null, 'the scenery jumped on');
      const { match } = await h.waitLine(page, /^Control:: enemy on screen, time: (\d+)$/,
                                         { timeout: first + 5000 });
      assert.ok(Number(match[1]) < first + 1000, `${match[0]}: the hidden time counted`);
    });
  });
});

describe('offline', () => {
  it('plays after one visit with the server gone; online, it never serves an old copy',
     async () => {
       const own = new h.Server();
       await own.start();
       try {
         const url = own.site(stage());
         const dir = path.join(own.root, new URL(url).pathname.split('/')[1]);
         fs.writeFileSync(path.join(dir, 'notes.txt'), 'first version');
         // A stage of its own to link, as a zip: it too plays offline once fetched.
         const ownStage = {};
         for (const [name, body] of Object.entries(stage())) {
           ownStage[`data/${name}`] = typeof body === 'string' ? fflate.strToU8(body) : body;
         }
         fs.writeFileSync(path.join(dir, 'stage.zip'), fflate.zipSync(ownStage));
         const fetchText = (page, name) => page.evaluate(
           (n) => fetch(n).then((r) => r.text(), (e) => `failed: ${e}`), name);
         const page = await h.openGame(session.browser, url, DESKTOP);
         try {
           await h.waitPhase(page, 'playing');
           await page.waitForFunction(() => navigator.serviceWorker.controller !== null,
                                      { timeout: 20000 });

           // Online: what the server has now, not what the worker kept.
           assert.equal(await fetchText(page, 'notes.txt'), 'first version');
           fs.writeFileSync(path.join(dir, 'notes.txt'), 'second version');
           assert.equal(await fetchText(page, 'notes.txt'), 'second version');
           fs.rmSync(path.join(dir, 'page.css'));
           fs.writeFileSync(path.join(dir, 'page.css'),
                            fs.readFileSync(path.join(h.WEB_DIR, 'page.css'), 'utf8') +
                            '\n/* updated */\n');
           await page.reload();
           await h.waitPhase(page, 'playing');
           assert.match(await fetchText(page, 'page.css'), /updated/);
           await page.goto(`${url}?stage=stage.zip`);
           await h.waitPhase(page, 'playing');

           await own.halt();
           for (const address of [url, `${url}?stage=stage.zip`]) {
             await page.goto(address);
             await h.waitPhase(page, 'playing');
             await h.waitLine(page, /^UI:: inicializacao ok$/);
           }
           assert.equal(await fetchText(page, 'notes.txt'), 'second version');
           assert.match(await fetchText(page, 'page.css'), /updated/);
           assert.deepEqual(h.pageErrors(page), []);
         } finally {
           await page.closeAll();
         }
       } finally {
         await own.stop();
       }
     });
});

describe('the page', () => {
  it('ends the game on Escape with no error thrown into the page', async () => {
    await withGame(stage(), DESKTOP, async (page) => {
      await h.waitPhase(page, 'playing');
      await h.animationFrames(page, 5);
      await page.keyboard.press('Escape');
      await h.waitPhase(page, 'over', 5000);
    });
  });

  it('opened from a file, says it needs a web server and offers no reload', async () => {
    const page = await h.openGame(session.browser, `file://${path.join(h.WEB_DIR, 'index.html')}`,
                                  DESKTOP);
    try {
      const text = await h.waitPhase(page, 'failed', 5000);
      assert.match(text, /needs a web server/);
      assert.match(text, /make web-serve/);
      assert.match(text, /python3 -m http\.server/);
      assert.doesNotMatch(text, /Script error|Reload/);
      assert.equal(await page.evaluate(() => document.getElementById('again').hidden), true);
      await h.animationFrames(page, 2);
      assert.deepEqual(h.pageErrors(page), []);
    } finally {
      await page.closeAll();
    }
  });
});
