// Opening a stage of the player's own keeps the page answering: the zip is
// unpacked and checked in a worker, so no task of the page's fills the time
// that takes, for a small stage, a 60 MB one or one whose entries lie about
// their sizes; and hostile zips (images that declare what they do not hold,
// lying sizes, zips in zips, names of every byte) get a clear line or play,
// with nothing written outside the stage's folder. Every wait is on what the
// page shows, with a timeout.
'use strict';

const assert = require('assert/strict');
const crypto = require('crypto');
const fflate = require('fflate');
const zlib = require('zlib');
const { after, before, describe, it } = require('node:test');

const h = require('./harness');
const { chunk } = require('./png');
const { openingAnswered, stage, watchOpening } = require('./stages');

const session = h.useBrowser({ before, after });

// The test stage's files under data/, with `extra` ({name: bytes or [bytes,
// options]}) beside them.
function stageZip(extra = {}, options = { enemies: [300] }) {
  const files = {};
  for (const [name, body] of Object.entries(stage(options))) {
    files[`data/${name}`] = typeof body === 'string' ? fflate.strToU8(body) : body;
  }
  for (const [name, body] of Object.entries(extra)) {
    files[name] = typeof body === 'string' ? fflate.strToU8(body) : body;
  }
  return Buffer.from(fflate.zipSync(files, { level: 6 }));
}

// Each header of the entry named `name` (its bytes as zipped) in `zip`,
// local and central, given to `edit(zip, at, central)`.
function editEntry(zip, name, edit) {
  const named = Buffer.from(name);
  for (let at = 0; at + 46 < zip.length; at++) {
    const signature = zip.readUInt32LE(at);
    if (signature === 0x04034b50 && zip.subarray(at + 30, at + 30 + named.length).equals(named)) {
      edit(zip, at, false);
    } else if (signature === 0x02014b50 &&
               zip.subarray(at + 46, at + 46 + named.length).equals(named)) {
      edit(zip, at, true);
    }
  }
  return zip;
}

// The entry `name` says it unpacks to `size` bytes.
function declareSize(zip, name, size) {
  return editEntry(zip, name, (z, at, central) => z.writeUInt32LE(size, at + (central ? 24 : 22)));
}

// The entry `name` (as zipped, ASCII) renamed to the same number of raw
// `bytes`, with no UTF-8 flag unless `utf8`.
function rename(zip, name, bytes, utf8 = false) {
  return editEntry(zip, name, (z, at, central) => {
    Buffer.from(bytes).copy(z, at + (central ? 46 : 30));
    const flags = at + (central ? 8 : 6);
    z.writeUInt16LE(utf8 ? z.readUInt16LE(flags) | 0x800 : z.readUInt16LE(flags) & ~0x800, flags);
  });
}

// A PNG that declares `width` x `height` and holds one row of its data.
function pngClaiming(width, height) {
  const header = Buffer.alloc(13);
  header.writeUInt32BE(width, 0);
  header.writeUInt32BE(height, 4);
  header.set([8, 6, 0, 0, 0], 8); // 8-bit RGBA
  return Buffer.concat([Buffer.from([0x89, 0x50, 0x4e, 0x47, 0x0d, 0x0a, 0x1a, 0x0a]),
                        chunk('IHDR', header), chunk('IDAT', zlib.deflateSync(Buffer.alloc(1 + 4 * width))),
                        chunk('IEND', Buffer.alloc(0))]);
}

// Opens `zip` from a link; resolves with what the page showed, once the
// game plays it (its enemy is on screen, as the game's log says) or the page
// has failed.
async function open(zip) {
  const url = session.server.site(null, { extra: { 'shared.zip': zip } });
  const page = await h.openGame(session.browser, `${url}?stage=shared.zip`, { watch: watchOpening });
  try {
    try {
      await page.waitForFunction(() => ['playing', 'failed'].includes(document.body.dataset.phase),
                                 { timeout: 120000, polling: 100 });
    } catch (error) {
      const seen = await page.evaluate(() => `${document.body.dataset.phase}: ` +
                                             document.getElementById('overlay').innerText);
      throw new Error(`the page neither played nor failed in 120 s; it shows ${seen}`);
    }
    const phase = await page.evaluate(() => document.body.dataset.phase);
    if (phase === 'playing') {
      await h.waitLine(page, /^Control:: enemy on screen, time: \d+$/, { timeout: 60000 });
    }
    return await page.evaluate(() => ({
      phase: document.body.dataset.phase,
      title: document.getElementById('title').textContent,
      error: document.getElementById('error').textContent,
      check: Array.from(document.querySelectorAll('#check-lines li'), (li) => li.textContent),
      opening: window.jogoOpening,
      // Every file in the game's file system.
      files: (function walk(folder) {
        const FS = window.Module.FS;
        if (!FS) {
          return []; // refused before the game's module had loaded
        }
        return FS.readdir(folder).filter((n) => n !== '.' && n !== '..').flatMap((name) => {
          const full = (folder === '/' ? '' : folder) + '/' + name;
          // Not the devices, nor the page's recording of the run (/runs).
          if (full === '/dev' || full === '/proc' || full === '/runs') {
            return [];
          }
          return FS.isDir(FS.stat(full).mode) ? walk(full) : [full];
        });
      })('/'),
      errors: [],
    })).then((shown) => ({ ...shown, errors: h.pageErrors(page) }));
  } finally {
    await page.closeAll();
  }
}

// The page answered while the worker opened the stage (openingAnswered),
// where the engine measures its tasks.
function assertAnswered(t, shown, name) {
  if (!shown.opening.measured) {
    t.diagnostic(`${name}: no long-task observer in ${h.ENGINE}, tasks not measured`);
    return;
  }
  const answered = openingAnswered(shown.opening);
  assert.ok(answered.ok, `${name}: ${answered.says}`);
}

// The page played the stage, with nothing but the stage's files written.
function assertPlayed(shown, name, extraFiles = []) {
  assert.equal(shown.phase, 'playing', `${name}: ${shown.title} ${shown.error}`);
  const expected = Object.keys(stage()).map((f) => `/stage/data/${f}`).concat(extraFiles);
  assert.deepEqual(shown.files.slice().sort(), expected.sort(), name);
  assert.deepEqual(shown.errors, [], name);
}

describe('opening a stage', () => {
  it('keeps the page answering while the worker opens the stage, and shows its progress',
     async (t) => {
       const noise = crypto.randomBytes(60 << 20);
       const cases = [
         { name: 'a small stage', zip: stageZip(), files: [] },
         { name: 'a 60 MB zip', zip: stageZip({ 'data/noise.bin': [noise, { level: 0 }] }),
           files: ['/stage/data/noise.bin'] },
         // 200 MB of zeros that say they are 60 MB: cut to 60 MB as they unpack.
         { name: 'a zip whose entry lies about its size',
           zip: declareSize(stageZip({ 'data/zeros.bin': new Uint8Array(200 << 20) }),
                            'data/zeros.bin', 60 << 20),
           files: ['/stage/data/zeros.bin'] },
       ];
       for (const c of cases) {
         const shown = await open(c.zip);
         assertPlayed(shown, c.name, c.files);
         assertAnswered(t, shown, `${c.name} (zip of ${c.zip.length} bytes)`);
         const details = shown.opening.details.map(([, text]) => text);
         assert.ok(details.includes('Checking the stage…'),
                   `${c.name}: progress shown: ${JSON.stringify(details)}`);
       }
     });

  it('meets hostile zips with a clear line, or plays them, and writes only the stage', async (t) => {
    const control = (byte) => rename(stageZip({ 'data/x.txt': 'x' }), 'data/x.txt',
                                     [...Buffer.from('data/'), byte, ...Buffer.from('.txt')]);
    const everyByte = [];
    for (let b = 0x20; b <= 0xff; b++) {
      if (b !== 0x2f && b !== 0x5c && b !== 0x2e) { // '/', '\' and '.' part names
        everyByte.push(b);
      }
    }
    const placeholder = `data/${'n'.repeat(everyByte.length)}`;
    const latin1 = String.fromCharCode(...everyByte);
    const inner = stageZip();
    const cases = [
      { name: 'a PNG background that declares 800 x 33,367 and holds a row',
        zip: stageZip({ 'data/img/bg.png': pngClaiming(800, 33367) }), failed: 'The stage has errors',
        line: /^data\/fase1\.txt:1:1: error: Stage:: error loading background: data\/img\/bg\.png$/ },
      { name: 'a zip inside the stage, as its background',
        zip: stageZip({ 'data/img/bg.png': inner }), failed: 'The stage has errors',
        line: /^data\/fase1\.txt:1:1: error: Stage:: error loading background: data\/img\/bg\.png$/ },
      { name: 'a zip inside the stage, beside it: kept whole, never unpacked',
        zip: stageZip({ 'data/more.zip': inner }), files: ['/stage/data/more.zip'] },
      { name: 'an entry that says it holds more than it does',
        zip: declareSize(stageZip({ 'data/few.bin': new Uint8Array(1000) }), 'data/few.bin',
                         50 << 20),
        failed: 'The stage could not be opened', line: /^shared\.zip: not a zip file, or a damaged one/,
        orPlays: ['/stage/data/few.bin'] },
      { name: 'names of every byte from space to 0xff (no UTF-8 flag)',
        zip: rename(stageZip({ [placeholder]: 'x' }), placeholder,
                    [...Buffer.from('data/'), ...everyByte]),
        files: [`/stage/data/${latin1}`] },
      { name: 'a name of bytes that are not UTF-8, flagged as UTF-8',
        zip: rename(stageZip({ 'data/abcd': 'x' }), 'data/abcd', [...Buffer.from('data/'), 0xff,
                                                                  0xfe, 0xc0, 0x80], true),
        files: ['/stage/data/\ufffd\ufffd\ufffd\ufffd'] },
      { name: 'a name with a zero byte', zip: control(0x00), failed: 'The stage could not be opened',
        line: /^shared\.zip: refused: "data\/\\u0000\.txt" has a control character in its name$/ },
      { name: 'a name with a line break', zip: control(0x0a), failed: 'The stage could not be opened',
        line: /^shared\.zip: refused: "data\/\\n\.txt" has a control character in its name$/ },
      { name: 'a name with an escape', zip: control(0x1b), failed: 'The stage could not be opened',
        line: /^shared\.zip: refused: "data\/\\u001b\.txt" has a control character in its name$/ },
      { name: 'a name that climbs out with backslashes',
        zip: rename(stageZip({ 'data/abcdefg': 'x' }), 'data/abcdefg',
                    Buffer.from('data\\..\\..\\x')),
        failed: 'The stage could not be opened',
        line: /^shared\.zip: refused: "data\\\\..\\\\..\\\\x" leaves the stage's folder$/ },
    ];
    for (const c of cases) {
      const shown = await open(c.zip);
      if (c.failed && !(c.orPlays && shown.phase === 'playing')) {
        assert.equal(shown.phase, 'failed', c.name);
        assert.equal(shown.title, c.failed, c.name);
        const lines = shown.error ? [shown.error] : shown.check;
        assert.ok(lines.some((l) => c.line.test(l)), `${c.name}:\n${lines.join('\n')}`);
        // Nothing of a refused or broken stage is left beyond its folder.
        assert.ok(shown.files.every((f) => f.startsWith('/stage/data/')), c.name);
      } else {
        assertPlayed(shown, c.name, c.files || c.orPlays);
      }
      // A stage refused as it unpacks is refused before the worker has
      // done much: too little for the page's tasks to be weighed against.
      if (shown.opening.details.some(([, text]) => text === 'Checking the stage…')) {
        assertAnswered(t, shown, c.name);
      }
      assert.deepEqual(shown.errors, [], c.name);
    }
  });
});
