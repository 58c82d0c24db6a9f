// The browser build end to end: the built page and game in the engine under
// test (JOGO_ENGINE: Chromium, Firefox or WebKitGTK), served from 127.0.0.1,
// with the shipped data or small stages of our own.
// Every wait is on what the page shows (its phase, its game log, the canvas's
// pixels), with a timeout.
'use strict';

const assert = require('assert/strict');
const fs = require('fs');
const path = require('path');
const { after, before, describe, it } = require('node:test');

const h = require('./harness');
const { bmpFile, chunk, encodePng, gifFile, pngFile } = require('./png');
const { COLOURS, backgroundTop, rowGrey, stage } = require('./stages');

const session = h.useBrowser({ before, after });

// Opens a page on a new site, runs body(page) and closes it.
async function withGame(data, body, viewport, siteOptions) {
  const page = await h.openGame(session.browser, session.server.site(data, siteOptions),
                                viewport);
  try {
    await body(page);
  } finally {
    await page.closeAll();
  }
}

// A script for a page's `watch` that hands the game's module to
// hook(module, ...args) as the page creates it, before the game runs: where
// a test wraps what the game calls. The hook and args travel as source (a
// function as its own, the rest as JSON), so that the page needs no eval.
function watchModule(hook, ...args) {
  const install = (hook, args) => {
    let module;
    Object.defineProperty(window, 'Module', {
      configurable: true,
      get: () => module,
      set(m) {
        if (m && m !== module) {
          hook(m, ...args);
        }
        module = m;
      },
    });
  };
  const sources = args.map((a) => (typeof a === 'function' ? `(${a})` : JSON.stringify(a)));
  return `(${install})(${hook}, [${sources.join(', ')}]);`;
}

// Rows 0..rows-1 of the canvas's left strip (x 0..149), where neither the
// centred ship nor an enemy (columns 200 and up) ever is: background only.
function leftStrip(page, rows = 400) {
  return h.rowHashes(page, 0, 0, 150, rows);
}

// How far the background moved down between two strips: the d for which
// every row y of `later` is row y - d of `earlier`; null when none fits.
function shiftDown(earlier, later) {
  const rows = earlier.length;
  for (let d = 0; d < rows / 2; d++) {
    let fits = true;
    for (let y = d; y < rows && fits; y++) {
      fits = later[y] === earlier[y - d];
    }
    if (fits) {
      return d;
    }
  }
  return null;
}

// Waits until the background has moved down by at least `rows`; returns the shift.
async function waitScroll(page, earlier, rows, timeout = 10000) {
  const end = Date.now() + timeout;
  let shift = null;
  while (Date.now() < end) {
    await h.animationFrames(page, 2);
    shift = shiftDown(earlier, await leftStrip(page, earlier.length));
    if (shift !== null && shift >= rows) {
      return shift;
    }
  }
  assert.fail(`the background did not move down ${rows} rows in ${timeout} ms (last shift ${shift})`);
}

// The runs of canvas rows holding opaque pixels of exactly `rgb`, top to
// bottom: each with its rows, the columns it spans and its count of pixels.
// Runs in the page.
function bandsOnCanvas([r, g, b]) {
  const data = document.getElementById('canvas').getContext('2d')
                 .getImageData(0, 0, 800, 600).data;
  const bands = [];
  let band = null;
  for (let y = 0; y < 600; y++) {
    let count = 0;
    let left = 800;
    let right = -1;
    for (let x = 0; x < 800; x++) {
      const i = 4 * (y * 800 + x);
      if (data[i] === r && data[i + 1] === g && data[i + 2] === b && data[i + 3] === 255) {
        count += 1;
        left = Math.min(left, x);
        right = Math.max(right, x);
      }
    }
    if (count === 0) {
      band = null;
      continue;
    }
    if (band === null) {
      band = { top: y, bottom: y, left, right, pixels: 0 };
      bands.push(band);
    }
    band.bottom = y;
    band.left = Math.min(band.left, left);
    band.right = Math.max(band.right, right);
    band.pixels += count;
  }
  return bands;
}

function findColour(page, colour) {
  return h.colourBox(page, colour.slice(0, 3));
}

// Waits until test(box of `colour`) holds; returns the box.
async function waitColour(page, colour, test, what, timeout = 10000) {
  const end = Date.now() + timeout;
  let box = null;
  while (Date.now() < end) {
    box = await findColour(page, colour);
    if (test(box)) {
      return box;
    }
    await h.animationFrames(page, 1);
  }
  assert.fail(`${what}: not seen in ${timeout} ms (last box ${JSON.stringify(box)})`);
}

// 40x30 ships of every kind of image the browser draws, white on their left
// half and transparent on their right (by alpha or by a transparent colour);
// the background is never white.
const SHIP_KINDS = (() => {
  const half = (opaque, clear) => (x) => (x < 20 ? opaque : clear);
  const png = (kind) => pngFile({ width: 40, height: 30, ...kind });
  return [
    { name: 'PNG RGBA',
      file: png({ colourType: 6, sample: half([255, 255, 255, 255], [255, 255, 255, 0]) }) },
    { name: 'PNG grey + alpha', file: png({ colourType: 4, sample: half([255, 255], [255, 0]) }) },
    { name: 'PNG palette + tRNS',
      file: png({ colourType: 3, sample: half([1], [0]),
                  chunks: [['PLTE', [9, 9, 9, 255, 255, 255]], ['tRNS', [0]]] }) },
    { name: 'PNG grey + tRNS',
      file: png({ colourType: 0, sample: half([255], [17]), chunks: [['tRNS', [0, 17]]] }) },
    { name: 'PNG RGB + tRNS',
      file: png({ colourType: 2, sample: half([255, 255, 255], [1, 2, 3]),
                  chunks: [['tRNS', [0, 1, 0, 2, 0, 3]]] }) },
    { name: 'GIF with a transparent colour',
      file: gifFile(40, 30, [[255, 255, 255], [4, 5, 6]], half(0, 1)) },
    // No alpha at all: the whole ship is opaque.
    { name: 'BMP', file: bmpFile(40, 30, () => [255, 255, 255]), right: 419 },
  ];
})();

// The white ship of SHIP_KINDS on the canvas's bottom edge, its transparent
// half left out.
async function seesWhiteShip(page, kind) {
  const box = await waitColour(page, [255, 255, 255], (b) => b && b[3] === 599,
                               `${kind.name}: the ship on the bottom edge`);
  assert.deepEqual(box, [380, 570, kind.right || 399, 599], kind.name);
}

function tokens(name) {
  return fs.readFileSync(path.join(h.SOURCE_DIR, name), 'utf8').split(/\s+/).filter(Boolean);
}

function frameLines(toks) {
  const lines = [];
  for (let i = 0; i < Number(toks[0]); i++) {
    lines.push(`SpriteBase:: loaded ${toks[1 + 3 * i]} state=${Number(toks[2 + 3 * i])} ` +
               `delay=${Number(toks[3 + 3 * i])}`);
  }
  return lines;
}

describe('the shipped game in the browser', () => {
  it('loads with its start-up lines in order, then releases the first enemy on time', async () => {
    const fase = tokens('data/fase1.txt');
    const records = [];
    for (let i = 0; i < Number(fase[1]); i++) {
      records.push(fase.slice(2 + 4 * i, 6 + 4 * i));
    }
    const expected = [];
    for (const [enemyFile] of records) {
      expected.push(...frameLines(tokens(enemyFile).slice(7)));
    }
    expected.push(`Loaded NPCS: ${records.length}`);
    expected.push(...frameLines(tokens('data/pc_1.txt')));
    expected.push('PC:: player carregado: data/pc_1.txt', 'Contro:: init ok',
                  'UI:: inicializacao ok');

    await withGame(undefined, async (page) => {
      await h.waitPhase(page, 'playing');
      const { index } = await h.waitLine(page, /^UI:: inicializacao ok$/);
      assert.deepEqual((await h.logLines(page)).slice(0, index + 1), expected);

      // The stage clock starts when the canvas opens, not when the page did.
      const first = Math.min(...records.map((r) => Number(r[1])));
      const { match } = await h.waitLine(page, /^Control:: enemy on screen, time: (\d+)$/,
                                         { from: index + 1, timeout: first + 20000 });
      const time = Number(match[1]);
      assert.ok(time > first, match[0]);
      // Released in the first frame at its time: late by no more than that
      // frame took (on the page's clock, from the frame before it to its
      // end; a tenth of a second more for the work in each), however slow
      // the frames come.
      await page.waitForFunction(() => window.jogoPage.stats.frameAt.some(
        (t) => t > window.jogoReleasedAt), { timeout: 20000, polling: 50 });
      const frame = await page.evaluate(() => {
        const at = window.jogoPage.stats.frameAt;
        const end = at.findIndex((t) => t > window.jogoReleasedAt);
        return end > 0 ? at[end] - at[end - 1] : null;
      });
      assert.notEqual(frame, null, 'no frame seen before the release');
      assert.ok(time - first <= frame + 100,
                `${match[0]}: released long after its time, in a frame of ${Math.round(frame)} ms`);
    }, { watch: () => {
      window.addEventListener('jogo-line', (event) => {
        if (!window.jogoReleasedAt && /^Control:: enemy on screen/.test(event.detail)) {
          window.jogoReleasedAt = performance.now();
        }
      });
    } });
  });

  it('shows a loading bar that fills as the data downloads', async () => {
    // The test server holds the data package half way until the page has
    // shown it so: the download is under way when the test looks, whatever
    // the speed.
    const url = session.server.site(undefined);
    const held = session.server.hold(new URL(url).pathname.split('/')[1], 'jogo.data');
    const page = await h.openGame(session.browser, url);
    try {
      await held.sent;
      const seen = await page.waitForFunction(() => {
        const bar = document.getElementById('progress');
        const text = document.getElementById('detail').textContent;
        return document.body.dataset.phase === 'loading' && !bar.hidden && bar.value > 0 &&
               bar.value < bar.max && /^[\d.]+ MB of [\d.]+ MB$/.test(text) &&
               [bar.value, bar.max, text];
      }, { timeout: 20000, polling: 20 }).catch(async (error) => {
        const shown = await page.evaluate(() => [document.body.dataset.phase,
                                                 document.getElementById('progress').value,
                                                 document.getElementById('detail').textContent]);
        throw new Error(`the bar never showed the download half way (${error.message}); ` +
                        `it shows ${JSON.stringify(shown)}`);
      });
      const [value, max, text] = await seen.jsonValue();
      const size = fs.statSync(path.join(h.WEB_DIR, 'jogo.data')).size;
      assert.match(text, new RegExp(`of ${(size / 1e6).toFixed(1)} MB$`));
      assert.equal(max, size, text);
      assert.ok(value <= size >> 1, `${value} bytes shown of the ${size >> 1} sent`);
      held.release();
      await h.waitPhase(page, 'playing');
      assert.equal(await page.evaluate(() => document.getElementById('overlay').hidden), true);
    } finally {
      held.release();
      await page.closeAll();
    }
  });

  it('moves the loading bar through the game loading its files, with the page alive',
     async () => {
       // The page holds the game at each of its loading steps
       // (Module.holdLoadingStep) until an animation frame has come and seen
       // the bar: each step shows, in a frame drawn while the game loads,
       // whatever the machine's speed.
       const watch = `window.barSeen = []; ${watchModule((m) => {
         m.holdLoadingStep = () => new Promise((resolve) => requestAnimationFrame(() => {
           const bar = document.getElementById('progress');
           window.barSeen.push([bar.hasAttribute('value') ? bar.value : null, bar.max,
                                document.getElementById('detail').textContent,
                                document.body.dataset.phase, bar.hidden]);
           resolve();
         }));
       })}`;
       const records = Number(tokens('data/fase1.txt')[1]);
       await withGame(undefined, async (page) => {
         await h.waitPhase(page, 'playing', 60000);
         const seen = await page.evaluate(() => window.barSeen);
         // From none of the enemies to all of them, each step in turn.
         const want = Array.from({ length: records + 1 }, (_, done) => done);
         assert.deepEqual(seen.map(([value]) => value), want,
                          `the bar at each loading step: ${JSON.stringify(seen)}`);
         for (const [value, max, text, phase, hidden] of seen) {
           assert.equal(max, records, text);
           assert.equal(text, `Enemies ready: ${value} of ${records}`);
           assert.deepEqual([phase, hidden], ['loading', false], text);
         }
       }, { watch });
     });

  it('scrolls the background down the canvas', async () => {
    await withGame(undefined, async (page) => {
      await h.waitPhase(page, 'playing');
      const start = await leftStrip(page);
      const shift = await waitScroll(page, start, 10);
      assert.ok(shift >= 10);
    });
  });
});

describe('a large background', () => {
  // Runs in the page before its scripts: the files the game hands the
  // decoder worker and those the page hands it to decode ahead (their
  // sizes), the page's animation frames, and the changes of its loading bar
  // (when, and its value then).
  // With `window.jogoNoAhead`, nothing is decoded ahead.
  const watch = () => {
    window.jogoSeen = { posted: [], ahead: [], frames: [], bar: [] };
    const post = Worker.prototype.postMessage;
    Worker.prototype.postMessage = function (message, ...rest) {
      if (message instanceof ArrayBuffer) {
        window.jogoSeen.posted.push(message.byteLength);
      } else if (message && message.ahead) {
        window.jogoSeen.ahead.push(message.ahead.byteLength);
        if (window.jogoNoAhead) {
          return undefined;
        }
      }
      return post.call(this, message, ...rest);
    };
    const frame = () => {
      window.jogoSeen.frames.push(performance.now());
      requestAnimationFrame(frame);
    };
    requestAnimationFrame(frame);
    document.addEventListener('DOMContentLoaded', () => {
      const bar = document.getElementById('progress');
      new MutationObserver(() => window.jogoSeen.bar.push([performance.now(),
                                                           bar.getAttribute('value')]))
        .observe(bar, { attributes: true });
    });
  };
  const tall = stage({ height: 3000, enemies: [1000] });
  const bg = tall['img/bg.png'].length;
  // The same rows, as a palette of their greys (a kind the worker's quick
  // reader leaves to stb_image).
  const greys = Array.from({ length: 200 }, (_, i) => [20 + i, 20 + i, 20 + i]).flat();
  const paletted = { ...tall, 'img/bg.png': pngFile({
    width: 800, height: 3000, colourType: 3, sample: (x, y) => [rowGrey(y) - 20],
    chunks: [['PLTE', greys]] }) };
  // A larger picture than the background in the stage's folder, which the
  // stage does not name: its header says 5000 x 5000, its data holds a row.
  const huge = pngFile({ width: 5000, height: 1, colourType: 2, sample: () => [0, 0, 0] });
  huge.writeUInt32BE(5000, 20);

  // Each row of the canvas's left strip is one grey, that of the background
  // row it shows: the pixels exactly as decoded, wherever that was.
  const cases = [
    { name: 'decoded in the worker, with the exact colours of its file', without: [],
      posted: [bg], ahead: [bg] },
    // The worker's script is missing: the page hears so when its load fails,
    // which may be after the game handed it the background (then the worker
    // fails it, and the game decodes it itself all the same).
    { name: 'decoded by the game itself when there is no worker, with the same colours',
      without: ['jogo-decoder.js'], posted: [], orPosted: [bg] },
    { name: 'a palette one, which the worker decodes when the game asks, with the same colours',
      data: paletted, without: [], posted: [paletted['img/bg.png'].length],
      ahead: [paletted['img/bg.png'].length] },
    { name: 'never a picture too large to decode ahead, which the stage may not even name',
      data: { ...tall, 'img/huge.png': huge }, without: [], posted: [bg], ahead: [bg] },
  ];
  for (const c of cases) {
    it(c.name, async () => {
      await withGame(c.data || tall, async (page) => {
        await h.waitPhase(page, 'playing', 60000);
        const { top, greys } = await backgroundTop(page, 3000);
        assert.notEqual(top, null, `canvas rows not background rows: ${greys.slice(0, 12)}`);
        const seen = await page.evaluate(() => window.jogoSeen);
        if (!(c.orPosted && JSON.stringify(seen.posted) === JSON.stringify(c.orPosted))) {
          assert.deepEqual(seen.posted, c.posted);
        }
        // The page hands the background to the worker as soon as the stage is
        // here, to decode while the game starts.
        if (c.ahead) {
          assert.deepEqual(seen.ahead, c.ahead);
        }
      }, { watch }, { without: c.without });
    });
  }

  it('as large a frame, read through the frame table, is decoded in the worker too',
     async () => {
       const big = stage({ height: 1000, shipSize: [300, 300] });
       await withGame(big, async (page) => {
         await h.waitPhase(page, 'playing', 60000);
         const box = await waitColour(page, COLOURS.ship, (b) => b !== null && b[3] === 599,
                                      'the ship on the bottom edge');
         assert.equal(box[2] - box[0] + 1, 300, JSON.stringify(box));
         assert.deepEqual(await page.evaluate(() => window.jogoSeen.posted),
                          [big['img/bg.png'].length, big['img/ship.png'].length,
                           big['img/ship_boom.png'].length]);
       }, { watch });
     });

  // Runs in the page before its scripts: the decoder worker's replies reach
  // the page's listeners only once the page has called window.jogoOpenGate(),
  // then in the order they came: a decode as slow as a test needs, whatever
  // the machine's speed.
  const gate = () => {
    const waiting = [];
    window.jogoGateOpen = false;
    window.jogoOpenGate = () => {
      window.jogoGateOpen = true;
      for (const deliver of waiting.splice(0)) {
        deliver();
      }
    };
    const held = new WeakMap(); // a listener -> the one the worker was given
    const listen = Worker.prototype.addEventListener;
    const unlisten = Worker.prototype.removeEventListener;
    Worker.prototype.addEventListener = function (type, listener, ...rest) {
      if (type !== 'message' || typeof listener !== 'function') {
        return listen.call(this, type, listener, ...rest);
      }
      if (!held.has(listener)) {
        held.set(listener, function (event) {
          if (window.jogoGateOpen) {
            listener.call(this, event);
          } else {
            waiting.push(() => listener.call(this, event));
          }
        });
      }
      return listen.call(this, type, held.get(listener), ...rest);
    };
    Worker.prototype.removeEventListener = function (type, listener, ...rest) {
      return unlisten.call(this, type, held.get(listener) || listener, ...rest);
    };
  };

  it('lets the page draw frames while the game waits for its decode', async () => {
    // Nothing decoded ahead, so that the game waits for the whole decode; its
    // reply held until the page has drawn three animation frames since the
    // game handed the worker its background. Were the page stopped while
    // the game waits, no frame would come, and the game would wait for ever.
    const frames = 3;
    const holdForFrames = (count) => {
      window.jogoHeld = { postedAt: null, frames: 0, openedAt: null };
      const post = Worker.prototype.postMessage;
      Worker.prototype.postMessage = function (message, ...rest) {
        if (message instanceof ArrayBuffer && window.jogoHeld.postedAt === null) {
          window.jogoHeld.postedAt = performance.now();
          const frame = () => {
            window.jogoHeld.frames += 1;
            if (window.jogoHeld.frames < count) {
              requestAnimationFrame(frame);
            } else {
              window.jogoHeld.openedAt = performance.now();
              window.jogoOpenGate();
            }
          };
          requestAnimationFrame(frame);
        }
        return post.call(this, message, ...rest);
      };
    };
    await withGame(tall, async (page) => {
      await page.waitForFunction(() => window.jogoHeld.openedAt !== null,
                                 { timeout: 60000, polling: 50 }).catch(async (error) => {
        const held = await page.evaluate(() => [window.jogoHeld, document.body.dataset.phase]);
        throw new Error(`no ${frames} frames drawn while the game waited for its decode ` +
                        `(${error.message}); seen: ${JSON.stringify(held)}`);
      });
      await h.waitPhase(page, 'playing', 60000);
      // The game waited for that reply: its first loading step (the bar's
      // first value once it runs), which follows the background, came after.
      const seen = await page.evaluate(() => {
        const start = performance.getEntriesByName('jogo:game-start')[0].startTime;
        const step = window.jogoSeen.bar.find(([t, value]) => t > start && value !== null);
        return { start, step: step && step[0], held: window.jogoHeld,
                 posted: window.jogoSeen.posted };
      });
      // Firefox's clock gives whole milliseconds: what follows within one
      // reads the same time.
      assert.deepEqual(seen.posted, [tall['img/bg.png'].length]);
      assert.ok(seen.held.postedAt >= seen.start, JSON.stringify(seen));
      assert.ok(seen.step >= seen.held.openedAt,
                `the game's first loading step came before the reply: ${JSON.stringify(seen)}`);
    }, { watch: `(${gate})(); (${watch})(); (${holdForFrames})(${frames}); ` +
                'window.jogoNoAhead = true;' });
  });

  // Runs in the page before its scripts (after gate): when the game's own decoder (stb_image
  // in the game's module, not the worker's) decodes a file, and when the game
  // says it has loaded its first frame. The worker's answers reach the game
  // only once its own decoder has decoded `window.jogoHoldFor` files: a decode
  // in the worker as slow as on a busy machine.
  const watchDecodes = () => {
    window.jogoDecodes = [];
    window.jogoFirstLoaded = null;
    window.addEventListener('jogo-line', (event) => {
      if (window.jogoFirstLoaded === null && event.detail.startsWith('SpriteBase:: loaded')) {
        window.jogoFirstLoaded = performance.now();
      }
    });
  };
  const wrapDecodes = (m) => {
    let decode;
    Object.defineProperty(m, '_stbi_load_from_memory', {
      configurable: true,
      get: () => decode && function (...args) {
        window.jogoDecodes.push(performance.now());
        try {
          return decode.apply(this, args);
        } finally {
          if (window.jogoDecodes.length >= (window.jogoHoldFor || 0)) {
            window.jogoOpenGate();
          }
        }
      },
      set(fn) {
        decode = fn;
      },
    });
  };

  it('has the game\'s small PNG pictures of every kind decoded while it waits, exact',
     async () => {
       for (const kind of SHIP_KINDS.filter((k) => k.name.startsWith('PNG'))) {
         await withGame({ ...tall, 'img/ship.png': kind.file }, async (page) => {
           await page.waitForFunction(() => window.jogoGateOpen, { timeout: 60000, polling: 50 })
             .catch(async (error) => {
               const seen = await page.evaluate(() => window.jogoDecodes.length);
               throw new Error(`${kind.name}: the game decoded ${seen} of its 4 pictures ` +
                               `while it waited for its background (${error.message})`);
             });
           await h.waitPhase(page, 'playing', 60000);
           await seesWhiteShip(page, kind);
           // The ship and the enemy, each with its explosion: all decoded
           // before the game loaded its first frame, so while it waited for
           // the background.
           const seen = await page.evaluate(() => ({ decodes: window.jogoDecodes,
                                                     first: window.jogoFirstLoaded }));
           assert.equal(seen.decodes.length, 4, kind.name);
           assert.ok(seen.decodes.every((t) => t < seen.first),
                     `${kind.name}: decoded at ${seen.decodes}, first frame loaded at ${seen.first}`);
         }, { watch: `(${gate})(); (${watchDecodes})(); ${watchModule(wrapDecodes)}
                      window.jogoHoldFor = 4;` });
       }
     });

  it('with an enemy sprite cut short, which cannot be decoded ahead, still stops the game ' +
     'with its line', async () => {
    const cut = { ...tall, 'img/enemy.png': tall['img/enemy.png'].subarray(0, 60) };
    await withGame(cut, async (page) => {
      await h.waitPhase(page, 'failed', 60000);
      assert.equal(await page.evaluate(() => document.getElementById('error').innerText),
                   'SpriteBase:: Error getting spritedata/img/enemy.png');
    });
  });

  it('that does not decode still stops the game with the stage\'s line', async () => {
    // Whole by its structure, its image data cut in half: the worker cannot
    // decode it, nor then can the game.
    const broken = stage({ height: 3000 });
    const png = broken['img/bg.png'];
    const idat = png.subarray(33 + 8, png.length - 12 - 4);
    broken['img/bg.png'] = Buffer.concat([png.subarray(0, 33),
                                          chunk('IDAT', idat.subarray(0, idat.length >> 1)),
                                          png.subarray(png.length - 12)]);
    await withGame(broken, async (page) => {
      await h.waitPhase(page, 'failed', 60000);
      assert.equal(await page.evaluate(() => document.getElementById('error').innerText),
                   'Stage:: error loading background: data/img/bg.png\n' +
                   'Exception during stage creation');
      assert.deepEqual(await page.evaluate(() => window.jogoSeen.posted), [png.length -
                       (idat.length - (idat.length >> 1))]);
    }, { watch });
  });
});

describe('the page', () => {
  it('fits the 800x600 canvas to the window, keeping its aspect and sharp pixels', async () => {
    await withGame(stage(), async (page) => {
      await h.waitPhase(page, 'playing');
      const cases = [
        { name: 'wide window', width: 1000, height: 700, canvas: [933, 700] },
        { name: 'tall window', width: 600, height: 900, canvas: [600, 450] },
        { name: 'exactly 4:3', width: 1600, height: 1200, canvas: [1600, 1200] },
      ];
      for (const c of cases) {
        await page.setViewport({ width: c.width, height: c.height });
        const got = await page.evaluate(() => {
          const canvas = document.getElementById('canvas');
          const box = canvas.getBoundingClientRect();
          // Rounded: Firefox lays out in sixtieths of a pixel (1599.98 for 1600).
          return { w: Math.round(box.width), h: Math.round(box.height), left: box.left,
                   top: box.top, scrollable: document.scrollingElement.scrollHeight > innerHeight,
                   pixels: [canvas.width, canvas.height],
                   rendering: getComputedStyle(canvas).imageRendering };
        });
        assert.deepEqual([got.w, got.h], c.canvas, c.name);
        assert.deepEqual(got.pixels, [800, 600], c.name);
        assert.ok(Math.abs(got.left - (c.width - got.w) / 2) <= 1, `${c.name}: centred`);
        assert.ok(Math.abs(got.top - (c.height - got.h) / 2) <= 1, `${c.name}: centred`);
        assert.equal(got.scrollable, false, `${c.name}: the page scrolls`);
        assert.equal(got.rendering, 'pixelated', c.name);
      }
    });
  });

  it('steers with the keys at once, with no click: Left moves the ship left, Right beats Left',
     async () => {
       await withGame(stage(), async (page) => {
         await h.waitPhase(page, 'playing');
         // Record whether anything let an arrow key reach the page (to scroll it).
         await page.evaluate(() => {
           window.arrowsLeftToPage = 0;
           window.addEventListener('keydown', (e) => {
             if (e.key.startsWith('Arrow') && !e.defaultPrevented) {
               window.arrowsLeftToPage += 1;
             }
           });
         });
         assert.equal(await page.evaluate(() => document.activeElement.id), 'canvas');

         const home = await waitColour(page, COLOURS.ship, (b) => b && b[3] === 599,
                                       'the ship on the bottom edge');
         assert.deepEqual([home[0], home[2]], [380, 419], 'the ship starts centred');

         await page.keyboard.down('ArrowLeft');
         await waitColour(page, COLOURS.ship, (b) => b && b[0] <= home[0] - 100,
                          'the ship 100 pixels to the left');
         await page.keyboard.down('ArrowRight');
         const both = await findColour(page, COLOURS.ship);
         await waitColour(page, COLOURS.ship, (b) => b && b[0] >= both[0] + 100,
                          'the ship 100 pixels to the right with both keys held');
         await page.keyboard.up('ArrowRight');
         await page.keyboard.up('ArrowLeft');

         // Released: it stays where it is. Once the game has run a frame
         // begun after the release, a third of a second of its clock, which
         // would move a steered ship a hundred pixels.
         await h.waitGameTime(page, 1);
         const still = await findColour(page, COLOURS.ship);
         await h.waitGameTime(page, 300);
         assert.deepEqual(await findColour(page, COLOURS.ship), still);

         assert.equal(await page.evaluate(() => window.arrowsLeftToPage), 0);
         assert.equal(await page.evaluate(() => window.scrollY), 0);
       });
     });

  it('shows the explosion of both and stops the scroll when an enemy hits the ship', async () => {
    // A ship as wide as the canvas: the enemy's random column cannot miss
    // it; and 300 rows tall, so that the enemy, 40 rows tall, would have to
    // fall 340 rows in one frame to pass it by. The background shows above it.
    const data = stage({ shipSize: [800, 300], enemies: [200] });
    const above = (page) => leftStrip(page, 200);
    // The strip above the ship as the game drew its first frame, hashed as
    // rowHashes does: however late the test looks, the scroll before the
    // hit shows against it.
    const watch = watchModule((m) => {
      const drawn = m.onGameFrame;
      m.onGameFrame = function (...args) {
        if (!window.jogoFirstStrip) {
          const data = document.getElementById('canvas').getContext('2d')
                         .getImageData(0, 0, 150, 200).data;
          window.jogoFirstStrip = [];
          for (let y = 0; y < 200; y++) {
            let hash = 0x811c9dc5;
            for (let i = y * 150 * 4; i < (y + 1) * 150 * 4; i++) {
              hash = Math.imul(hash ^ data[i], 16777619);
            }
            window.jogoFirstStrip.push(hash >>> 0);
          }
        }
        return drawn.apply(this, args);
      };
    });
    await withGame(data, async (page) => {
      await h.waitPhase(page, 'playing');
      await h.waitLine(page, /^Control:: enemy on screen, time: \d+$/, { timeout: 20000 });
      await h.waitLine(page, /^Control:: NPC\/PC collision$/, { timeout: 20000 });
      const start = await page.evaluate(() => window.jogoFirstStrip);
      assert.ok(shiftDown(start, await above(page)) > 0, 'it scrolled before the hit');

      await waitColour(page, COLOURS.shipBoom, (b) => b !== null, 'the ship exploding');
      const boom = await waitColour(page, COLOURS.enemyBoom, (b) => b !== null,
                                    'the enemy exploding');
      assert.equal(await findColour(page, COLOURS.ship), null, 'the ship is still whole');
      assert.equal(await findColour(page, COLOURS.enemy), null, 'the enemy is still whole');

      // A third of a second of the game's clock: 15 rows of scroll, and the
      // enemy's fall, were they going on.
      const stopped = await above(page);
      await h.waitGameTime(page, 300);
      assert.equal(shiftDown(stopped, await above(page)), 0, 'the background still moves');
      assert.deepEqual(await findColour(page, COLOURS.enemyBoom), boom, 'the enemy still moves');
    }, { watch });
  });

  it('says the game is over after Escape and plays again from the keyboard', async () => {
    await withGame(stage(), async (page) => {
      await h.waitPhase(page, 'playing');
      await page.keyboard.press('Escape');
      const text = await h.waitPhase(page, 'over', 20000);
      assert.match(text, /Game over/);
      assert.match(text, /Play again/);
      assert.equal(await page.evaluate(() => document.activeElement.id), 'again');

      const reloaded = page.waitForNavigation();
      await page.keyboard.press('Enter');
      await reloaded;
      await h.waitPhase(page, 'playing');
      await h.waitLine(page, /^UI:: inicializacao ok$/);
    });
  });

  it('draws sprites of every 8-bit PNG kind, GIF and BMP with exact colours, transparent ' +
     'parts left out', async () => {
       for (const kind of SHIP_KINDS) {
         const data = stage();
         data['img/ship.png'] = kind.file;
         await withGame(data, async (page) => {
           await h.waitPhase(page, 'playing');
           await seesWhiteShip(page, kind);
         });
       }
     });

  it('draws every enemy of a stage that names one image many times, each like the first',
     async () => {
       // Four enemies of one kind, one after the other: the first gets the
       // decode, the others copies of it. 400 ms apart, they fall 120 rows
       // apart (0.3 px/ms), so each has rows of its own whatever its column,
       // and all are on the canvas at once for over half a second. Their
       // frame is opaque on its left half and see-through on its right.
       const times = [100, 500, 900, 1300];
       const data = stage({ enemies: times });
       data['img/enemy.png'] = encodePng(40, 40, (x) => (x < 20 ? COLOURS.enemy
                                                                : [0, 0, 255, 0]));
       // Looked at in every frame the game draws, as it draws it, from its
       // first: the first with as many enemies as there are, and the most
       // seen in one. The game's clock steps 50 ms a frame, so that the
       // frames fall in that half second however slowly the page draws.
       const watch = watchModule((m, bandsOf, rgb, want) => {
         window.jogoBands = { first: null, most: [], frames: 0 };
         m.gameClock = () => window.jogoBands.frames * 50;
         const drawn = m.onGameFrame;
         m.onGameFrame = function (...args) {
           const seen = window.jogoBands;
           seen.frames += 1;
           if (seen.first === null) {
             const bands = bandsOf(rgb);
             seen.most = bands.length > seen.most.length ? bands : seen.most;
             seen.first = bands.length >= want ? bands : null;
           }
           return drawn.apply(this, args);
         };
       }, bandsOnCanvas, COLOURS.enemy.slice(0, 3), times.length);
       await withGame(data, async (page) => {
         await h.waitPhase(page, 'playing');
         const seen = await page.waitForFunction(() => window.jogoBands.first, {
           timeout: 120000, polling: 50 }).then((handle) => handle.jsonValue(), async () => {
           const most = await page.evaluate(() => window.jogoBands);
           assert.fail(`never ${times.length} enemies in one frame; at most ` +
                       JSON.stringify(most));
         });
         const bands = seen;
         assert.equal(bands.length, times.length,
                      `enemies seen at once: ${JSON.stringify(bands)}`);
         for (const band of bands) {
           assert.equal(band.right - band.left + 1, 20, JSON.stringify(band));
           assert.equal(band.pixels, 20 * (band.bottom - band.top + 1), JSON.stringify(band));
         }
         const whole = bands.filter((b) => b.top > 0 && b.bottom < 599);
         assert.ok(whole.length >= times.length - 1, JSON.stringify(bands));
         for (const band of whole) {
           assert.equal(band.bottom - band.top + 1, 40, JSON.stringify(band));
         }
       }, { watch });
     });

  describe('shows the error line of a broken data file, never a spinner', () => {
    const missingBackground = stage();
    missingBackground['fase1.txt'] = 'data/img/nothing.png\n0\n';
    const noFrames = stage();
    noFrames['pc_1.txt'] = '0\n';
    const notPng = stage();
    notPng['img/ship.png'] = Buffer.from('GIF89a this is not a PNG');
    const cutShort = stage();
    cutShort['img/enemy.png'] = cutShort['img/enemy.png'].subarray(0, 60);
    cutShort['fase1.txt'] = 'data/img/bg.png\n1\ndata/npc.txt 100 0 0\n';
    // The same, after forty enemies loaded with the page run between them.
    const cutShortLate = stage({ enemies: Array(40).fill(100) });
    cutShortLate['npc2.txt'] = cutShortLate['npc.txt'].replace('enemy.png', 'enemy2.png');
    cutShortLate['img/enemy2.png'] = cutShortLate['img/enemy.png'].subarray(0, 60);
    cutShortLate['fase1.txt'] += 'data/npc2.txt 100 0 0\n';
    cutShortLate['fase1.txt'] = cutShortLate['fase1.txt'].replace(/^40$/m, '41');
    const noStage = stage();
    delete noStage['fase1.txt'];
    const deepColour = stage();
    deepColour['img/ship.png'] = pngFile({ width: 4, height: 4, colourType: 6, bitDepth: 16,
                                           sample: () => [65535, 0, 65535, 65535] });

    const cases = [
      { name: 'a background that is not there', data: missingBackground,
        title: 'The game stopped',
        lines: ['Stage:: error loading background: data/img/nothing.png',
                'Exception during stage creation'] },
      { name: 'no stage file', data: noStage, title: 'The game stopped',
        lines: ['Stage:: error on file: data/fase1.txt', 'Exception during stage creation'] },
      { name: 'a player file with no frames', data: noFrames, title: 'The game stopped',
        lines: ['PC:: sprite count must be > 0: data/pc_1.txt'] },
      // The frame table reports on standard output: its line is the game's last.
      { name: 'a sprite that is not a PNG', data: notPng, title: 'The game stopped',
        lines: ['SpriteBase:: Error getting spritedata/img/ship.png'] },
      { name: 'an enemy sprite cut short', data: cutShort, title: 'The game stopped',
        lines: ['SpriteBase:: Error getting spritedata/img/enemy.png'] },
      { name: 'the last enemy\'s sprite cut short', data: cutShortLate,
        title: 'The game stopped', lines: ['SpriteBase:: Error getting spritedata/img/enemy2.png'] },
      // A limit of the browser build (see the README): its decoder has no
      // 16-bit PNGs, so such a sprite stops the game as a broken one would.
      { name: 'a 16-bit PNG sprite', data: deepColour, title: 'The game stopped',
        lines: ['SpriteBase:: Error getting spritedata/img/ship.png'] },
      { name: 'no data package on the server', data: null,
        title: 'The game could not start',
        lines: ['Could not download jogo-data.json: 404 Not Found'] },
      // emscripten's own lines come first; its last says what went wrong.
      { name: 'no game code on the server', data: stage(), without: ['jogo.wasm'],
        title: 'The game could not start', last: /fetching of the wasm failed/ },
    ];
    for (const c of cases) {
      it(c.name, async () => {
        await withGame(c.data, async (page) => {
          const text = await h.waitPhase(page, 'failed', 20000);
          assert.match(text, new RegExp(c.title));
          const shown = await page.evaluate(() => ({
            error: document.getElementById('error').innerText,
            progress: !document.getElementById('progress').hidden,
          }));
          if (c.last) {
            assert.match(shown.error.split('\n').pop(), c.last);
          } else {
            assert.equal(shown.error, c.lines.join('\n'));
          }
          assert.equal(shown.progress, false, 'the loading bar still shows');
        }, undefined, { without: c.without });
      });
    }
  });
});
