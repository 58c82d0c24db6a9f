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

// Waits until the game has drawn two frames more, the second begun after
// the keys or touches sent so far, or has ended: what they did has shown.
async function ranOrEnded(page, timeout = 20000) {
  const frames = await page.evaluate(() => window.jogoPage.stats.frames);
  await page.waitForFunction((n) => document.body.dataset.phase !== 'playing' ||
                                    window.jogoPage.stats.frames >= n + 2,
                             { timeout, polling: 50 }, frames);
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

// Runs in the page before its scripts: every text the help line has had, in
// order, each with the count of frames the game had drawn then.
function followHelp() {
  window.helpSaid = [];
  document.addEventListener('DOMContentLoaded', () => {
    const help = document.getElementById('help');
    const note = () => {
      const last = window.helpSaid[window.helpSaid.length - 1];
      if (!last || last[0] !== help.textContent) {
        window.helpSaid.push([help.textContent,
                              window.jogoPage ? window.jogoPage.stats.frames : 0]);
      }
    };
    note();
    new MutationObserver(note).observe(help, { childList: true, characterData: true,
                                               subtree: true });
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
      // Once the game has run a frame begun after the lift, then a third of
      // a second of its clock: a steered ship would move a hundred pixels.
      await h.waitGameTime(page, 1);
      const still = await h.colourBox(page, COLOURS.ship.slice(0, 3));
      assert.ok(still[0] <= left[0], 'the ship went back');
      await h.waitGameTime(page, 300);
      assert.deepEqual(await h.colourBox(page, COLOURS.ship.slice(0, 3)), still,
                       'the ship moves with no finger down');

      // Up with one finger, right with another.
      await fingers(page, cdp, [[0, -0.7]]);
      await fingers(page, cdp, [[0, -0.7], [0.7, 0]]);
      await waitShip(page, (b) => b[1] <= still[1] - 60 && b[0] >= still[0] + 60,
                     'the ship 60 px up and 60 px right');
      await fingers(page, cdp, []);

      await page.tap('#end');
      const text = await h.waitPhase(page, 'over', 20000);
      assert.match(text, /Game over/);
    });
  });
});

describe('how to play', () => {
  // A ship as large as the canvas: the enemy meets it in its first frame on
  // the canvas, however far it falls in a frame.
  const crash = stage({ shipSize: [800, 600], enemies: [200] });
  const cases = [
    { name: 'desktop', viewport: DESKTOP, how: /Arrow keys steer.*Escape ends/,
      after: /press Escape to end the game/ },
    { name: 'phone', viewport: PHONE, how: /Steer with the pad.*End/,
      after: /tap End to end the game/, options: TOUCH },
  ];
  for (const c of cases) {
    const title = `${c.name}: says the controls, and after a collision how to end the game`;
    it(title, c.options || {}, async () => {
      await withGame(crash, { ...c.viewport, watch: followHelp }, async (page) => {
        await h.waitPhase(page, 'playing');
        await h.waitLine(page, /^Control:: NPC\/PC collision$/, { timeout: 20000 });
        await page.waitForFunction((source) => new RegExp(source).test(
          document.getElementById('help').textContent), { timeout: 20000 }, c.after.source);
        assert.match(await helpLine(page), c.after);
        // The controls were said first, until the collision.
        const said = (await page.evaluate(() => window.helpSaid)).map(([text]) => text);
        const how = said.findIndex((text) => c.how.test(text));
        assert.ok(how >= 0 && how < said.findIndex((text) => c.after.test(text)),
                  `the help line said ${JSON.stringify(said)}`);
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
         await page.waitForFunction(() => document.fullscreenElement !== null, { timeout: 20000 });
         // Headless Chromium hands Escape to the page: it leaves fullscreen.
         await page.keyboard.press('Escape');
         await page.waitForFunction(() => document.fullscreenElement === null, { timeout: 20000 });
         await ranOrEnded(page);
         assert.equal(await page.evaluate(() => document.body.dataset.phase), 'playing',
                      'Escape in fullscreen ended the game');

         await page.keyboard.press('f');
         await page.waitForFunction(() => document.fullscreenElement !== null, { timeout: 20000 });
         await page.keyboard.press('f');
         await page.waitForFunction(() => document.fullscreenElement === null, { timeout: 20000 });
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
    // Hidden for longer than the enemy's time is away: counted, the hidden
    // time would bring it out at once when the page shows again.
    const first = 4000;
    const hiddenFor = 6000;
    await withGame(stage({ enemies: [first] }), DESKTOP, async (page) => {
      await h.waitPhase(page, 'playing');
      await setHidden(page, true);
      // The game looks at the page's visibility as each animation frame
      // comes: two frames on, it waits for the page to show again.
      await h.animationFrames(page, 2);
      const frames = await page.evaluate(() => window.jogoPage.stats.frames);
      const strip = await h.rowHashes(page, 0, 0, 150, 400);
      assert.equal((await h.logLines(page)).filter((l) => /enemy on screen/.test(l)).length, 0,
                   'the enemy came out before the page was hidden: too late to tell');

      // The page's clock, not its frames: a hidden page's frames may come
      // slowly or not at all.
      const hiddenAt = await page.evaluate(() => performance.now());
      await page.waitForFunction((at, ms) => performance.now() - at >= ms,
                                 { timeout: hiddenFor + 30000, polling: 100 }, hiddenAt, hiddenFor);
      assert.equal(await page.evaluate(() => window.jogoPage.stats.frames), frames,
                   'the game drew frames while hidden');
      assert.deepEqual(await h.rowHashes(page, 0, 0, 150, 400), strip, 'the scenery moved');
      assert.equal((await h.logLines(page)).filter((l) => /enemy on screen/.test(l)).length, 0,
                   'an enemy came out while hidden');

      await setHidden(page, false);
      const shownAt = await page.evaluate(() => performance.now());
      await page.waitForFunction((n) => window.jogoPage.stats.frames > n,
                                 { timeout: 20000, polling: 50 }, frames);
      // The scenery goes on from where it stopped (a row each 20 ms of the
      // game's clock), not from where the hidden time would have taken it:
      // it moved less than the time since the page showed and half the
      // hidden time, however long the look took.
      const later = await h.rowHashes(page, 0, 0, 150, 400);
      const since = (await page.evaluate(() => performance.now())) - shownAt;
      let shift = null;
      for (let d = 0; d < later.length && shift === null; d++) {
        if (later.slice(d).every((hash, y) => hash === strip[y])) {
          shift = d;
        }
      }
      assert.notEqual(shift, null, 'the scenery jumped on');
      assert.ok(shift * 20 < since + hiddenFor / 2,
                `the scenery moved ${shift} rows in the ${Math.round(since)} ms since it showed`);
      // Out at its time on the game's clock, give or take its frame: with
      // the hidden time counted, it would be out at 6000 ms at least.
      const { match } = await h.waitLine(page, /^Control:: enemy on screen, time: (\d+)$/,
                                         { timeout: first + 20000 });
      assert.ok(Number(match[1]) < hiddenFor, `${match[0]}: the hidden time counted`);
    });
  });
});

describe('offline', () => {
  it('plays after one visit with the server gone; online, it never serves an old copy; ' +
     'keeps only the page\'s files and stages',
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
           // The page keeps a linked stage once its check has passed.
           await page.waitForFunction(() => caches.match('stage.zip').then((r) => r !== undefined),
                                      { timeout: 60000, polling: 200 });

           await own.halt();
           for (const address of [url, `${url}?stage=stage.zip`]) {
             await page.goto(address);
             await h.waitPhase(page, 'playing');
             await h.waitLine(page, /^UI:: inicializacao ok$/);
           }
           assert.match(await fetchText(page, 'page.css'), /updated/);
           // Only the page's own files and its stages are kept: not every
           // file the page ever fetched from the site.
           assert.match(await fetchText(page, 'notes.txt'), /^failed: TypeError/);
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
      await h.waitGameTime(page, 1);
      await page.keyboard.press('Escape');
      await h.waitPhase(page, 'over', 20000);
    });
  });

  it('opened from a file, says it needs a web server and offers no reload', async () => {
    const page = await h.openGame(session.browser, `file://${path.join(h.WEB_DIR, 'index.html')}`,
                                  DESKTOP);
    try {
      const text = await h.waitPhase(page, 'failed', 20000);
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

// A zip of the test stage, its files under data/.
function stageZip(options) {
  const files = {};
  for (const [name, body] of Object.entries(stage(options))) {
    files[`data/${name}`] = typeof body === 'string' ? fflate.strToU8(body) : body;
  }
  return Buffer.from(fflate.zipSync(files));
}

// The area two boxes share, in CSS pixels squared.
function overlap(a, b) {
  return Math.max(0, Math.min(a.right, b.right) - Math.max(a.left, b.left)) *
         Math.max(0, Math.min(a.bottom, b.bottom) - Math.max(a.top, b.top));
}

// The page's controls that show on `page`, by selector, with their boxes.
async function shownControls(page, selectors) {
  const out = {};
  for (const s of selectors) {
    const shown = await page.evaluate((sel) => {
      const e = document.querySelector(sel);
      if (!e) {
        return false;
      }
      const style = getComputedStyle(e);
      const r = e.getBoundingClientRect();
      return style.display !== 'none' && style.visibility !== 'hidden' && r.width > 0;
    }, s);
    if (shown) {
      out[s] = await box(page, s);
    }
  }
  return out;
}

// A page playing the test stage as a player's own, linked with ?stage=: the
// checker finds two warnings in it (frames with no transparent pixel).
async function ownStage(viewport) {
  const url = session.server.site(null, { extra: { 'mine.zip': stageZip({ enemies: [25000] }) } });
  const page = await h.openGame(session.browser, `${url}?stage=mine.zip`, viewport);
  await h.waitPhase(page, 'playing', 60000);
  return page;
}

describe('nothing covers the game', () => {
  const CONTROLS = ['#pad', '#end', '#fullscreen', '#stage-bar', '#log > summary', '#help'];

  it('shows the checker\'s warnings as a closed badge beside the game, opened on a click',
     async (t) => {
       for (const [name, viewport] of h.casesHere(t, [['phone upright', PHONE],
                                                      ['phone sideways', PHONE_SIDEWAYS],
                                                      ['desktop', DESKTOP]], (c) => c[1])) {
         const page = await ownStage(viewport);
         try {
           const badge = await box(page, '#check > summary');
           assert.equal(await page.$eval('#check > summary', (s) => s.textContent),
                        '\u26a0 2 warnings', name);
           assert.equal(await page.$eval('#check', (d) => d.open), false, `${name}: open`);
           assert.equal(overlap(badge, await box(page, '#canvas')), 0,
                        `${name}: the badge covers the game (${JSON.stringify(badge)})`);
           assert.ok(badge.width * badge.height < 120 * 30, `${name}: a badge of ${badge.width}` +
                                                           ` x ${badge.height}`);
           for (const [sel, b] of Object.entries(await shownControls(page, CONTROLS))) {
             assert.equal(overlap(badge, b), 0, `${name}: the badge runs into ${sel}`);
           }
           // Half a pixel: Firefox lays out in sixtieths of one (1280.02 for 1280).
           assert.ok(badge.right <= viewport.width + 0.5 && badge.bottom <= viewport.height + 0.5,
                     `${name}: ${JSON.stringify(badge)}`);

           await page.click('#check > summary');
           assert.equal(await page.$eval('#check', (d) => d.open), true, `${name}: not opened`);
           const lines = await page.$$eval('#check-lines li', (li) => li.map((l) => l.className));
           assert.deepEqual(lines, ['warning', 'warning', 'summary'], name);
           assert.ok((await box(page, '#check-lines')).height > 0, `${name}: no lines shown`);
           assert.deepEqual(h.pageErrors(page), [], name);
         } finally {
           await page.closeAll();
         }
       }
     });

  it('gives the keys back to the game when a control of the page closes', async () => {
    const cases = [
      { name: '"Open a stage…" cancelled', async act(page) {
        const [chooser] = await Promise.all([page.waitForFileChooser(), page.click('#open-stage')]);
        await chooser.cancel();
      } },
      { name: '"Open a folder…" cancelled', async act(page) {
        const [chooser] = await Promise.all([page.waitForFileChooser(), page.click('#open-dir')]);
        await chooser.cancel();
      } },
      { name: 'the stage check opened and closed', async act(page) {
        await page.click('#check > summary');
        await page.click('#check > summary');
      } },
      { name: 'the game log opened', async act(page) {
        await page.click('#log > summary');
      } },
    ];
    for (const c of cases) {
      const page = await ownStage(DESKTOP);
      try {
        const home = await waitShip(page, (b) => b[3] === 599, `${c.name}: the ship on the bottom`);
        await c.act(page);
        await page.keyboard.down('ArrowLeft');
        await waitShip(page, (b) => b[0] <= home[0] - 100, `${c.name}: the ship 100 px left`);
        await page.keyboard.up('ArrowLeft');
        assert.deepEqual(h.pageErrors(page), [], c.name);
      } finally {
        await page.closeAll();
      }
    }
  });

  it('says when the stage is over and how to play again, while the ship flies off', async (t) => {
    // 100 rows to scroll: the stage ends two seconds after it starts.
    const short = stage({ height: 700 });
    const cases = [
      { name: 'desktop', viewport: DESKTOP, says: /^Stage over! Press Escape to play again or save the replay\.$/,
        end: (page) => page.keyboard.press('Escape') },
      { name: 'phone', viewport: PHONE_SIDEWAYS, says: /^Stage over! Tap End to play again or save the replay\./,
        end: (page) => page.tap('#end') },
    ];
    for (const c of h.casesHere(t, cases)) {
      await withGame(short, { ...c.viewport, watch: followHelp }, async (page) => {
        await h.waitPhase(page, 'playing');
        await page.waitForFunction(() => /Stage over/.test(document.getElementById('help')
                                                             .textContent),
                                   { timeout: 20000, polling: 50 });
        assert.match(await helpLine(page), c.says, c.name);
        // Said once the game had played a while (two seconds of scroll), not
        // from its start.
        const said = await page.evaluate(() => window.helpSaid);
        const ended = said.find(([text]) => /Stage over/.test(text));
        assert.ok(ended[1] >= 2, `${c.name}: said at once: ${JSON.stringify(said)}`);
        // The game goes on: the ship flies up and out of sight, frames still come.
        const end = Date.now() + 10000;
        while (await h.colourBox(page, COLOURS.ship.slice(0, 3)) !== null) {
          assert.ok(Date.now() < end, `${c.name}: the ship is still on screen`);
          await h.animationFrames(page, 2);
        }
        await h.waitGameTime(page, 200);
        assert.equal(await page.evaluate(() => document.body.dataset.phase), 'playing', c.name);
        await c.end(page);
        const over = await h.waitPhase(page, 'over', 20000);
        assert.match(over, /Play again/, c.name);
        assert.match(over, /Save the replay/, c.name);
      });
    }
  });

  it('suggests turning an upright phone sideways, and only then', async (t) => {
    const cases = [
      { name: 'phone upright', viewport: PHONE, turn: true },
      { name: 'phone sideways', viewport: PHONE_SIDEWAYS, turn: false },
      { name: 'desktop', viewport: DESKTOP, turn: false },
    ];
    for (const c of h.casesHere(t, cases)) {
      await withGame(stage(), c.viewport, async (page) => {
        await h.waitPhase(page, 'playing');
        const shown = await page.evaluate(() => {
          const turn = document.querySelector('#help .turn');
          return turn !== null && turn.getClientRects().length > 0 ? turn.textContent : null;
        });
        if (c.turn) {
          assert.match(shown, /Turn the phone sideways for a larger game/, c.name);
          const help = await box(page, '#help');
          assert.ok(help.bottom <= (await box(page, '#pad')).top, `${c.name}: over the pad`);
        } else {
          assert.equal(shown, null, c.name);
        }
      });
    }
  });
});

describe('safe areas', h.onlyIn(['chromium'], 'a notch\'s insets are emulated in Chromium ' +
                                              'alone (CDP)'), () => {
  // Chromium emulates a notch's insets (env(safe-area-inset-*)) through the
  // DevTools protocol, as the phone would report them.
  const cases = [
    { name: 'sideways, the notch on the left', viewport: PHONE_SIDEWAYS,
      insets: { left: 47, right: 0, top: 0, bottom: 21 } },
    { name: 'upright, the notch at the top', viewport: PHONE,
      insets: { left: 0, right: 0, top: 47, bottom: 34 } },
  ];
  it('keeps the game and every control inside the safe area', async () => {
    for (const c of cases) {
      await withGame(stage(), c.viewport, async (page) => {
        await h.waitPhase(page, 'playing');
        const cdp = await page.createCDPSession();
        await cdp.send('Emulation.setSafeAreaInsetsOverride', { insets: c.insets });
        const safe = { left: c.insets.left, top: c.insets.top,
                       right: c.viewport.width - c.insets.right,
                       bottom: c.viewport.height - c.insets.bottom };
        await page.waitForFunction((s) => {
          const r = document.getElementById('canvas').getBoundingClientRect();
          return r.left >= s.left - 0.5 && r.top >= s.top - 0.5 && r.bottom <= s.bottom + 0.5;
        }, { timeout: 20000 }, safe);
        const shown = await shownControls(page, ['#canvas', '#pad', '#end', '#fullscreen',
                                                 '#stage-bar', '#log', '#help']);
        for (const [sel, b] of Object.entries(shown)) {
          assert.ok(b.left >= safe.left - 0.5 && b.top >= safe.top - 0.5 &&
                    b.right <= safe.right + 0.5 && b.bottom <= safe.bottom + 0.5,
                    `${c.name}: ${sel} leaves the safe area: ${JSON.stringify(b)}`);
        }
        // The game as large as the safe area allows, 4:3.
        const canvas = shown['#canvas'];
        const most = Math.min(safe.right - safe.left, (safe.bottom - safe.top) * 4 / 3);
        assert.ok(Math.abs(canvas.width - most) < 1, `${c.name}: the game ${canvas.width} wide`);
        assert.ok(overlap(shown['#pad'], canvas) <= 0.05 * shown['#pad'].width ** 2,
                  `${c.name}: the pad covers the game`);
      });
    }
  });
});

describe('offline from the first visit', () => {
  it('plays a stage opened from a link offline after that one visit; online, its update',
     async () => {
       const own = new h.Server();
       await own.start();
       const port = new URL(own.base).port;
       const relisten = () => new Promise((resolve) => own.server.listen(port, '127.0.0.1',
                                                                         resolve));
       const summary = (page) => page.$eval('#check-lines li:last-child', (li) => li.textContent);
       try {
         const url = own.site(stage());
         const dir = path.join(own.root, new URL(url).pathname.split('/')[1]);
         fs.writeFileSync(path.join(dir, 'stage.zip'), stageZip());
         const page = await h.openGame(session.browser, `${url}?stage=stage.zip`, DESKTOP);
         try {
           await h.waitPhase(page, 'playing', 60000);
           assert.match(await summary(page), /, no enemies|, 0 enemies/);
           // The page keeps the stage it fetched before the worker was there,
           // and the worker, new with this visit, serves it once it is there.
           await page.waitForFunction(() => caches.match('stage.zip').then((r) => r !== undefined),
                                      { timeout: 60000, polling: 200 });
           await page.waitForFunction(() => navigator.serviceWorker.controller !== null,
                                      { timeout: 60000, polling: 200 });

           await own.halt();
           await page.reload();
           await h.waitPhase(page, 'playing', 60000);
           assert.match(await summary(page), /, no enemies|, 0 enemies/, 'offline');

           // Back online with an update of the stage: the update plays, then offline too.
           await relisten();
           const update = stageZip({ enemies: [25000] });
           fs.writeFileSync(path.join(dir, 'stage.zip'), update);
           await page.reload();
           await h.waitPhase(page, 'playing', 60000);
           assert.match(await summary(page), /, 1 enemy, /, 'online after the update');
           // The page keeps the update once its check passed.
           await page.waitForFunction((size) => caches.match('stage.zip').then(
             (r) => r !== undefined && r.arrayBuffer()).then((b) => b && b.byteLength === size),
                                      { timeout: 60000, polling: 200 }, update.length);
           await own.halt();
           await page.reload();
           await h.waitPhase(page, 'playing', 60000);
           assert.match(await summary(page), /, 1 enemy, /, 'offline after the update');
           assert.deepEqual(h.pageErrors(page), []);
         } finally {
           await page.closeAll();
         }
       } finally {
         await own.stop();
       }
     });
});
