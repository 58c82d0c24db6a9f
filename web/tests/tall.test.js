// The tallest background the game reads (800 x 33,367) in a browser that
// holds no canvas over 16,777,216 pixels, as Safari on iPhones and iPads: the
// stage plays with the background's own pixels on screen, and the game never
// asks for such a canvas. Every wait is on what the page shows, with a
// timeout.
'use strict';

const assert = require('assert/strict');
const fflate = require('fflate');
const { after, before, describe, it } = require('node:test');

const h = require('./harness');
const { encodePng } = require('./png');
const { COLOURS, backgroundTop, rowGrey, stage } = require('./stages');

const session = h.useBrowser({ before, after });

const SAFARI_CANVAS = 4096 * 4096;

// Runs in the page before its scripts: Safari's canvas limit, emulated. A
// canvas over it gets no context (`refuse`) or one that takes no drawing and
// gives none when drawn from (`blank`). `window.jogoCanvases.largest` is the
// largest canvas any context was asked for.
function safariCanvases(mode, limit) {
  const over = (canvas) => canvas.width * canvas.height > limit;
  const seen = { largest: 0 };
  window.jogoCanvases = seen;
  const getContext = HTMLCanvasElement.prototype.getContext;
  HTMLCanvasElement.prototype.getContext = function (...args) {
    seen.largest = Math.max(seen.largest, this.width * this.height);
    return mode === 'refuse' && over(this) ? null : getContext.apply(this, args);
  };
  if (mode === 'blank') {
    const context = CanvasRenderingContext2D.prototype;
    for (const name of ['putImageData', 'drawImage', 'fillRect']) {
      const draw = context[name];
      context[name] = function (...args) {
        const from = args[0];
        if (over(this.canvas) || (from instanceof HTMLCanvasElement && over(from))) {
          return undefined;
        }
        return draw.apply(this, args);
      };
    }
  }
}

// Runs in the page before its scripts: looks at the canvas at each of the
// page's frames until an opaque pixel of exactly `rgb` shows, then notes it
// in `window.jogoSeen[name]`. The stage's enemy crosses the screen in a few
// seconds of the game's clock: seen as it goes, however slowly the test
// looks.
function watchColour(name, [r, g, b]) {
  window.jogoSeen = window.jogoSeen || {};
  const look = () => {
    const canvas = document.getElementById('canvas');
    if (canvas && document.body.dataset.phase === 'playing') {
      const data = canvas.getContext('2d').getImageData(0, 0, 800, 600).data;
      for (let i = 0; i < data.length; i += 4) {
        if (data[i] === r && data[i + 1] === g && data[i + 2] === b && data[i + 3] === 255) {
          window.jogoSeen[name] = true;
          return;
        }
      }
    }
    requestAnimationFrame(look);
  };
  requestAnimationFrame(look);
}

// The test stage with a background `width` x `height`, each row one grey
// (rowGrey), zipped as a player would share it.
function tallZip(width, height) {
  const files = {};
  for (const [name, body] of Object.entries(stage({ enemies: [300] }))) {
    files[`data/${name}`] = typeof body === 'string' ? fflate.strToU8(body) : body;
  }
  files['data/img/bg.png'] = encodePng(width, height, (x, y) => {
    const v = rowGrey(y);
    return [v, v, v, 255];
  });
  return Buffer.from(fflate.zipSync(files, { level: 6 }));
}

// Waits until an opaque pixel of exactly `rgb` (named `what`) is on the
// canvas; a timeout says so.
async function showsColour(page, rgb, what, timeout = 60000) {
  try {
    await page.waitForFunction(([r, g, b]) => {
      const data = document.getElementById('canvas').getContext('2d')
                     .getImageData(0, 0, 800, 600).data;
      for (let i = 0; i < data.length; i += 4) {
        if (data[i] === r && data[i + 1] === g && data[i + 2] === b && data[i + 3] === 255) {
          return true;
        }
      }
      return false;
    }, { timeout, polling: 100 }, rgb);
  } catch (error) {
    const phase = await page.evaluate(() => document.body.dataset.phase);
    throw new Error(`no ${what} (${rgb}) on the canvas in ${timeout} ms; the page is ${phase}`);
  }
}

// The background row the canvas's top shows (backgroundTop), with the most
// rows the stage can have scrolled by then: one each kScrollMsPerRow (20)
// of the game's clock, which started after the page did.
async function topAndMostScrolled(page, height) {
  const shown = await backgroundTop(page, height);
  const pageMs = await page.evaluate(() => performance.now());
  return { ...shown, mostScrolled: Math.ceil(pageMs / 20) + 1 };
}

describe('a background over Safari\'s canvas limit', () => {
  const cases = [
    { name: 'the tallest, 800 x 33,367, where such a canvas gets no context',
      width: 800, height: 33367, mode: 'refuse' },
    { name: '1000 x 33,367, wider than the screen, where such a canvas draws nothing',
      width: 1000, height: 33367, mode: 'blank' },
  ];
  for (const c of cases) {
    it(`plays ${c.name}, its own rows on screen`, async () => {
      const url = session.server.site(null, { extra: { 'tall.zip': tallZip(c.width, c.height) } });
      const page = await h.openGame(session.browser, `${url}?stage=tall.zip`, {
        watch: `(${safariCanvases})(${JSON.stringify(c.mode)}, ${SAFARI_CANVAS}); ` +
               `(${watchColour})('enemy', ${JSON.stringify(COLOURS.enemy.slice(0, 3))});`,
      });
      try {
        await h.waitPhase(page, 'playing', 90000);
        await showsColour(page, COLOURS.ship.slice(0, 3), 'ship');
        // The stage starts at the background's bottom and scrolls up it:
        // the rows shown are the background's, as decoded, and they move.
        const first = await topAndMostScrolled(page, c.height);
        assert.notEqual(first.top, null,
                        `canvas rows not background rows: ${first.greys.slice(0, 12)}`);
        assert.ok(first.top >= c.height - 600 - first.mostScrolled,
                  `the stage shows row ${first.top}, more than the ${first.mostScrolled} rows ` +
                  `its clock allows above its start (${c.height - 600})`);
        try {
          await page.waitForFunction((grey) => {
            const data = document.getElementById('canvas').getContext('2d')
                           .getImageData(0, 0, 1, 1).data;
            return data[0] !== grey;
          }, { timeout: 60000, polling: 100 }, first.greys[0]);
        } catch (error) {
          throw new Error(`the top left pixel stayed grey ${first.greys[0]} for 60 s: no scroll`);
        }
        const later = await backgroundTop(page, c.height);
        assert.notEqual(later.top, null,
                        `canvas rows not background rows: ${later.greys.slice(0, 12)}`);
        assert.ok(later.top < first.top, `no scroll: row ${first.top}, then ${later.top}`);
        try {
          await page.waitForFunction(() => window.jogoSeen.enemy === true,
                                     { timeout: 60000, polling: 100 });
        } catch (error) {
          throw new Error(`no enemy (${COLOURS.enemy.slice(0, 3)}) on the canvas at any frame ` +
                          `in 60 s; the log:\n${(await h.logLines(page)).join('\n')}`);
        }
        const largest = await page.evaluate(() => window.jogoCanvases.largest);
        assert.ok(largest <= SAFARI_CANVAS, `a canvas of ${largest} pixels was made`);
        assert.deepEqual(h.pageErrors(page), []);
      } finally {
        await page.closeAll();
      }
    });
  }
});
