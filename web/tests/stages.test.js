// A player's own stage in the browser: a .zip linked with ?stage=, opened
// with the page's buttons or dropped, checked by the stage checker before it
// plays; and every kind of broken zip refused with its line. Every wait is on
// what the page shows, with a timeout.
'use strict';

const assert = require('assert/strict');
const fflate = require('fflate');
const fs = require('fs');
const path = require('path');
const { after, before, describe, it } = require('node:test');

const h = require('./harness');
const { chunk } = require('./png');
const { COLOURS, backgroundTop, openingAnswered, stage, watchOpening } = require('./stages');

const session = h.useBrowser({ before, after });

// A zip of `files` ({'data/fase1.txt': text or bytes}), names as given.
function zip(files) {
  const flat = {};
  for (const [name, body] of Object.entries(files)) {
    flat[name] = typeof body === 'string' ? fflate.strToU8(body) : body;
  }
  return Buffer.from(fflate.zipSync(flat, { level: 9 }));
}

// The test stage's files under `prefix` ('data/' or 'mine/data/').
function stageFiles(prefix = 'data/', options) {
  const files = {};
  for (const [name, body] of Object.entries(stage(options))) {
    files[prefix + name] = body;
  }
  return files;
}

// A site with no shipped data package, serving `extra`; a page on it at `query`.
async function openPage(query, extra = {}) {
  const url = session.server.site(null, { extra }) + query;
  const page = await h.openGame(session.browser, url);
  return page;
}

async function checkLines(page) {
  return page.evaluate(() => Array.from(document.querySelectorAll('#check-lines li'),
                                        (li) => li.textContent));
}

// The game plays the test stage: its enemy comes down on the canvas.
async function seesEnemy(page) {
  try {
    await page.waitForFunction(([r, g, b]) => {
      const data = document.getElementById('canvas').getContext('2d')
                     .getImageData(0, 0, 800, 600).data;
      for (let i = 0; i < data.length; i += 4) {
        if (data[i] === r && data[i + 1] === g && data[i + 2] === b) {
          return true;
        }
      }
      return false;
    }, { timeout: 60000, polling: 100 }, COLOURS.enemy.slice(0, 3));
  } catch (error) {
    const phase = await page.evaluate(() => document.body.dataset.phase);
    throw new Error(`no enemy (${COLOURS.enemy.slice(0, 3)}) on the canvas in 60 s; the page ` +
                    `is ${phase}; the log:\n${(await h.logLines(page)).join('\n')}`);
  }
}

describe('a stage of the player\'s own', () => {
  it('plays a stage .zip linked with ?stage= (a zip of the stage folder, with folder entries)',
     async () => {
       const files = stageFiles('mine/data/', { enemies: [300] });
       files['mine/README.txt'] = 'not part of the stage';
       files['mine/data/img/'] = new Uint8Array(0); // a folder entry
       const page = await openPage('?stage=stages/mine.zip', { 'stages/mine.zip': zip(files) });
       try {
         await h.waitPhase(page, 'playing', 60000);
         await seesEnemy(page);
         // Each image its own picture, after the checker's loads of them all.
         const { top, greys } = await backgroundTop(page, 2000);
         assert.notEqual(top, null, `canvas rows not background rows: ${greys.slice(0, 12)}`);
         assert.ok(await page.evaluate(([r, g, b]) => {
           const data = document.getElementById('canvas').getContext('2d')
                          .getImageData(380, 540, 40, 60).data;
           return data.some((v, i) => i % 4 === 0 && v === r && data[i + 1] === g &&
                                      data[i + 2] === b);
         }, COLOURS.ship.slice(0, 3)), 'no ship at the bottom');
         assert.equal(await page.title(), 'mine · Jogo');
         // Warnings do not stop a stage: the report waits behind a badge.
         assert.deepEqual(await checkLines(page), [
           'data/npc.txt:3:1: warning: frame data/img/enemy.png has no transparent pixel: ' +
             'it collides as its whole 40x40 rectangle',
           'data/pc_1.txt:2:1: warning: frame data/img/ship.png has no transparent pixel: ' +
             'it collides as its whole 40x30 rectangle',
           'jogo-check: 0 errors, 2 warnings in 3 data files and 5 images; stage 28000 ms long, ' +
             '1 enemy, the last at 300 ms',
         ]);
         assert.deepEqual(await page.evaluate(() => {
           const panel = document.getElementById('check');
           return [panel.hidden, panel.open, panel.querySelector('summary').textContent];
         }), [false, false, '\u26a0 2 warnings'], 'the report\'s badge');
         assert.deepEqual(h.pageErrors(page), []);
       } finally {
         await page.closeAll();
       }
     });

  it('checks the stage first: with errors it shows the checker\'s lines and never starts',
     async () => {
       const xpm = '/* XPM */\nstatic char *ship[] = {\n"1 1 1 1",\n"a c #ff00ff",\n"a"};\n';
       const cases = [
         { name: 'a count that is not a number', file: 'data/fase1.txt',
           body: 'data/img/bg.png\nabc\n',
           line: 'data/fase1.txt:2:1: error: Stage:: error on file: data/fase1.txt' },
         { name: 'an image the browser does not decode (XPM)', file: 'data/img/ship.png', body: xpm,
           line: 'data/pc_1.txt:2:1: error: SpriteBase:: Error getting spritedata/img/ship.png' },
       ];
       for (const c of cases) {
         const files = stageFiles();
         files[c.file] = c.body;
         const page = await openPage('?stage=broken.zip', { 'broken.zip': zip(files) });
         try {
           const shown = await h.waitPhase(page, 'failed', 60000);
           assert.match(shown, /The stage has errors/, c.name);
           const report = await checkLines(page);
           assert.ok(report.includes(c.line), `${c.name}:\n${report.join('\n')}`);
           assert.match(report[report.length - 1], /^jogo-check: 1 error, /, c.name);
           assert.equal(await page.evaluate(() => window.jogoPage.stats.frames), 0, c.name);
           assert.deepEqual(await h.logLines(page), [], `${c.name}: the game wrote lines: it ran`);
           assert.deepEqual(h.pageErrors(page), [], c.name);
         } finally {
           await page.closeAll();
         }
       }
     });

  it('opens a zip with "Open a stage…", keeps it, and plays it again after a reload', async () => {
    const page = await openPage('', {});
    const file = path.join(session.server.root, 'chosen.zip');
    fs.writeFileSync(file, zip(stageFiles('data/', { enemies: [200] })));
    try {
      await h.waitPhase(page, 'failed', 60000); // no shipped data on this site
      const [chooser] = await Promise.all([page.waitForFileChooser(),
                                           page.click('#open-stage')]);
      await Promise.all([page.waitForNavigation(), chooser.accept([file])]);
      assert.match(page.url(), /\?opened$/);
      await h.waitPhase(page, 'playing', 60000);
      await seesEnemy(page);
      await page.reload();
      await h.waitPhase(page, 'playing', 60000);
      assert.equal(await page.title(), 'chosen · Jogo');
      assert.deepEqual(h.pageErrors(page), []);
    } finally {
      await page.closeAll();
    }
  });

  it('opens a folder with "Open a folder…": the stage folder, its data/ inside',
     h.onlyIn(['chromium'], 'neither WebDriver BiDi (Firefox) nor WebDriver (WebKit) hands a ' +
                           'file input a folder'), async () => {
    const page = await openPage('', {});
    const folder = path.join(session.server.root, 'picked');
    for (const [name, body] of Object.entries(stageFiles('data/', { enemies: [200] }))) {
      const file = path.join(folder, name);
      fs.mkdirSync(path.dirname(file), { recursive: true });
      fs.writeFileSync(file, body);
    }
    try {
      await h.waitPhase(page, 'failed', 60000);
      const [chooser] = await Promise.all([page.waitForFileChooser(), page.click('#open-dir')]);
      await Promise.all([page.waitForNavigation(), chooser.accept([folder])]);
      await h.waitPhase(page, 'playing', 60000);
      await seesEnemy(page);
      assert.equal(await page.title(), 'picked · Jogo');
    } finally {
      await page.closeAll();
    }
  });

  it('plays a zip dropped on the page', async () => {
    const page = await openPage('', {});
    try {
      await h.waitPhase(page, 'failed', 60000);
      const bytes = Array.from(zip(stageFiles('data/', { enemies: [200] })));
      await Promise.all([page.waitForNavigation(), page.evaluate((b) => {
        const transfer = new DataTransfer();
        transfer.items.add(new File([new Uint8Array(b)], 'dropped.zip'));
        document.dispatchEvent(new DragEvent('drop', { dataTransfer: transfer, bubbles: true,
                                                       cancelable: true }));
      }, bytes)]);
      await h.waitPhase(page, 'playing', 60000);
      await seesEnemy(page);
    } finally {
      await page.closeAll();
    }
  });

  it('refuses every broken zip with its line, and nothing starts', async () => {
    const good = stageFiles();
    const many = { ...good };
    for (let i = 0; i <= 2000; i++) {
      many[`data/many/${i}.txt`] = '';
    }
    const cases = [
      { name: 'any bytes', zip: Buffer.from('PK\u0003\u0004 this is not a zip at all'),
        line: /^bad\.zip: not a zip file, or a damaged one/ },
      { name: 'cut short', zip: zip(good).subarray(0, 3000),
        line: /^bad\.zip: not a zip file, or a damaged one/ },
      { name: 'a zip bomb', zip: zip({ ...good, 'data/big.bin': new Uint8Array(80 << 20) }),
        line: /^bad\.zip: data\/ unpacks to more than 64 MB; a stage may unpack to at most 64 MB$/ },
      { name: 'a name with ..', zip: zip({ ...good, 'data/../../escape.txt': 'x' }),
        line: /^bad\.zip: refused: "data\/..\/..\/escape.txt" leaves the stage's folder$/ },
      { name: 'an absolute name', zip: zip({ ...good, '/etc/data/fase1.txt': 'x' }),
        line: /^bad\.zip: refused: "\/etc\/data\/fase1.txt" is an absolute name$/ },
      { name: 'thousands of files', zip: zip(many),
        line: /^bad\.zip: more than 2000 files in data\/; a stage may hold at most 2000$/ },
      { name: 'no data folder', zip: zip({ 'fase1.txt': 'x', 'pc_1.txt': 'y' }),
        line: /^bad\.zip: no data\/ folder in it/ },
      { name: 'a file where a folder must be', zip: zip({ ...good, 'data/img': 'x' }),
        line: /^bad\.zip: refused: "data\/img" is a file, and "data\/img\/\S+" needs it to be a folder$/ },
      { name: 'a link to another site', query: '?stage=http://example.invalid/x.zip',
        line: /^"http:\/\/example\.invalid\/x\.zip": only a stage on this site can be opened/ },
      { name: 'a link to nothing', query: '?stage=missing.zip',
        line: /^Could not download missing.zip: 404 Not Found$/ },
    ];
    for (const c of cases) {
      await (async () => {
        const page = await openPage(c.query || '?stage=bad.zip', c.zip ? { 'bad.zip': c.zip } : {});
        try {
          const shown = await h.waitPhase(page, 'failed', 60000);
          assert.match(shown, /The stage could not be opened/, c.name);
          const line = await page.evaluate(() => document.getElementById('error').textContent);
          assert.match(line, c.line, c.name);
          assert.equal(await page.evaluate(() => window.jogoPage.stats.frames), 0, c.name);
          assert.deepEqual(h.pageErrors(page), [], c.name);
        } finally {
          await page.closeAll();
        }
      })();
    }
  });
});

// Image files that say they are huge and hold almost nothing, one of each
// format the page decodes: each header declares width x height, and the
// decoder would make room for all of it.
const hugeImages = {
  png(width, height) {
    const header = Buffer.alloc(13);
    header.writeUInt32BE(width, 0);
    header.writeUInt32BE(height, 4);
    header.set([8, 2, 0, 0, 0], 8); // 8-bit RGB
    return Buffer.concat([Buffer.from([0x89, 0x50, 0x4e, 0x47, 0x0d, 0x0a, 0x1a, 0x0a]),
                          chunk('IHDR', header),
                          chunk('IDAT', require('zlib').deflateSync(Buffer.alloc(1 + 3 * width))),
                          chunk('IEND', Buffer.alloc(0))]);
  },
  gif(width, height) {
    const file = Buffer.alloc(13);
    file.write('GIF89a', 0, 'ascii');
    file.writeUInt16LE(width, 6);
    file.writeUInt16LE(height, 8);
    return file;
  },
  bmp(width, height) { // rows top-down: a negative height
    const file = Buffer.alloc(54);
    file.write('BM', 0, 'ascii');
    file.writeUInt32LE(54, 10);
    file.writeUInt32LE(40, 14);
    file.writeInt32LE(width, 18);
    file.writeInt32LE(-height, 22);
    file.writeUInt16LE(1, 26);
    file.writeUInt16LE(24, 28);
    return file;
  },
  jpg(width, height) { // the start of image, then a baseline frame of 3 components
    const file = Buffer.from([0xff, 0xd8, 0xff, 0xc0, 0, 17, 8, 0, 0, 0, 0, 3,
                              1, 0x11, 0, 2, 0x11, 0, 3, 0x11, 0]);
    file.writeUInt16BE(height, 7);
    file.writeUInt16BE(width, 9);
    return file;
  },
  ppm(width, height) {
    return Buffer.from(`P6\n${width} ${height}\n255\n`, 'ascii');
  },
  tga(width, height) { // a TGA is one by its name
    const file = Buffer.alloc(18);
    file[2] = 2; // true colour
    file.writeUInt16LE(width, 12);
    file.writeUInt16LE(height, 14);
    file[16] = 24;
    return file;
  },
};

// Runs in the page before its scripts: the most memory the game's wasm held
// after it grew (0 when it never grew), in `window.jogoGrowth`.
function watchGrowth() {
  window.jogoGrowth = { wasmBytes: 0 };
  const grow = WebAssembly.Memory.prototype.grow;
  WebAssembly.Memory.prototype.grow = function (pages) {
    const before = grow.call(this, pages);
    window.jogoGrowth.wasmBytes = Math.max(window.jogoGrowth.wasmBytes, this.buffer.byteLength);
    return before;
  };
}

// Runs in the page: the page's budget check (jogo_stage_fits) timed on the
// stage as it is, and with `small` ({path: bytes}) written over its files:
// the quickest of five rounds of 50 checks each, the two kinds of round in
// turn, so that neither the clock's grain, nor the first call's warming up,
// nor a moment of another program's work decides.
function timeBudgetCheck(declared, small) {
  const FS = window.Module.FS;
  const check = () => window.Module.ccall('jogo_stage_fits', 'number', [], []);
  // The refused stage never reached the game's file system: the test puts
  // its files there itself.
  const put = (files) => {
    for (const [path, bytes] of Object.entries(files)) {
      FS.mkdirTree(`/stage/${path.slice(0, path.lastIndexOf('/'))}`);
      FS.writeFile(`/stage/${path}`, new Uint8Array(bytes));
    }
  };
  put(declared);
  FS.chdir('/stage');
  const quickest = { declared: Infinity, small: Infinity };
  for (let round = 0; round < 6; round++) {
    for (const [kind, files] of [['declared', declared], ['small', small]]) {
      put(files);
      check();
      const start = performance.now();
      for (let i = 0; i < 50; i++) {
        check();
      }
      if (round > 0) { // the first round warms up
        quickest[kind] = Math.min(quickest[kind], performance.now() - start);
      }
    }
  }
  put(declared);
  return quickest;
}

describe('the pixel budget', () => {
  // The test stage's small pictures: ship, its explosion, enemy, its explosion.
  const small = 2 * 40 * 30 + 2 * 40 * 40;
  const grouped = (n) => n.toLocaleString('en-US');
  const cases = [];
  for (const [kind, make] of Object.entries(hugeImages)) {
    const files = stageFiles();
    delete files['data/img/bg.png'];
    files[`data/img/bg.${kind}`] = make(8000, 30000);
    files['data/fase1.txt'] = files['data/fase1.txt'].replace('bg.png', `bg.${kind}`);
    cases.push({ name: `a ${kind} declaring 8000 x 30000`, files,
                 named: `data/img/bg.${kind} is 8000 x 30000`, total: 8000 * 30000 + small,
                 small: { [`data/img/bg.${kind}`]: make(8, 30) } });
  }
  // Each under Safari's canvas, five of them over the budget; not one named
  // by the stage, which does not make them cheaper to keep.
  const many = stageFiles();
  const fewPixels = {};
  for (let i = 0; i < 5; i++) {
    many[`data/spare/${i}.png`] = hugeImages.png(4000, i === 3 ? 4001 : 4000);
    fewPixels[`data/spare/${i}.png`] = hugeImages.png(4, 4);
  }
  cases.push({ name: 'five pictures of 16 M pixels the stage never names', files: many,
               small: fewPixels,
               named: 'data/spare/3.png is 4000 x 4001', total: 5 * 4000 * 4000 + 4000 + small +
                                                                800 * 2000 });

  it('refuses a stage whose images would not fit, from their headers, and decodes none',
     async (t) => {
       for (const c of cases) {
         const bytes = zip(c.files);
         assert.ok(bytes.length < 64 << 10, `${c.name}: the zip is ${bytes.length} bytes`);
         const page = await h.openGame(session.browser,
                                       session.server.site(null, { extra: { 'huge.zip': bytes } }) +
                                       '?stage=huge.zip',
                                       { watch: `(${watchOpening})(); (${watchGrowth})();` });
         try {
           const shown = await h.waitPhase(page, 'failed', 60000);
           assert.match(shown, /The stage could not be opened/, c.name);
           const line = await page.evaluate(() => document.getElementById('error').textContent);
           assert.equal(line, `${c.named} pixels: the stage's images would take ` +
                              `${grouped(c.total)} pixels, more than the 67,108,864 a phone's ` +
                              'browser can hold', c.name);
           assert.equal(await page.evaluate(() => window.jogoPage.stats.frames), 0, c.name);
           assert.deepEqual(h.pageErrors(page), [], c.name);
           // Nothing decoded: the game's memory never grew near one such
           // image (8000 x 30000 would take 960 MB).
           const growth = await page.evaluate(() => window.jogoGrowth);
           assert.ok(growth.wasmBytes < 128 << 20,
                     `${c.name}: wasm grew to ${growth.wasmBytes} bytes`);
           // No task of the page's filled the worker's check, which found
           // the stage too large (a decode's would: 4.7 s and 1.7 GB for the
           // 8000 x 30000 PNG before the budget).
           const opening = await page.evaluate(() => window.jogoOpening);
           if (opening.measured) {
             const answered = openingAnswered(opening);
             assert.ok(answered.ok, `${c.name}: ${answered.says}`);
           } else {
             t.diagnostic(`${c.name}: no long-task observer in ${h.ENGINE}, tasks not measured`);
           }
           // The check itself, once more on the same files, costs about what
           // it costs on the same stage with pictures of a few pixels (the
           // refusal's line apart): it reads their headers alone, where one
           // decode would take longer than all 50 checks of the small ones.
           // The tab answers at once after it.
           const arrays = (files) => Object.fromEntries(
             Object.entries(files).map(([path, body]) => [path, Array.from(Buffer.from(body))]));
           const ms = await page.evaluate(timeBudgetCheck, arrays(c.files), arrays(c.small));
           t.diagnostic(`${c.name}: 50 budget checks in ${ms.declared.toFixed(1)} ms, ` +
                        `${ms.small.toFixed(1)} ms with pictures of a few pixels`);
           assert.ok(ms.declared < 25 * ms.small + 5,
                     `${c.name}: 50 budget checks took ${ms.declared.toFixed(1)} ms, ` +
                     `${ms.small.toFixed(1)} ms with pictures of a few pixels`);
           await page.waitForFunction(() => new Promise((resolve) => {
             requestAnimationFrame(() => resolve(true));
           }), { timeout: 30000 });
         } finally {
           await page.closeAll();
         }
       }
     });
});
