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
const { deflated, handZip } = require('./zips');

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
function open(zip) {
  const url = session.server.site(null, { extra: { 'shared.zip': zip } });
  return visit(`${url}?stage=shared.zip`);
}

// Opens the page at `address`, watched (watchOpening, then `watch`, the
// source of a function to call in the page before its scripts), and
// resolves as open() does; `then(page)`, when given, runs on the page
// before it closes, its answer as `then` in what is resolved.
async function visit(address, { watch = '', then } = {}) {
  const page = await h.openGame(session.browser, address,
                                { watch: `(${watchOpening})();${watch}` });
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
      pageTitle: document.title,
      errors: [],
    })).then(async (shown) => ({ ...shown, errors: h.pageErrors(page),
                                 then: then ? await then(page) : undefined }));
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
        failed: 'The stage could not be opened',
        line: /^shared\.zip: not a zip file, or a damaged one \("data\/few\.bin" unpacks to 1000 bytes, not the 52428800 it declares\)$/ },
      // 200 MB of zeros that say they are 60 MB: refused as soon as they
      // unpack past 60 MB, not cut there.
      { name: 'an entry that holds more than it says',
        zip: declareSize(stageZip({ 'data/zeros.bin': new Uint8Array(200 << 20) }),
                         'data/zeros.bin', 60 << 20),
        failed: 'The stage could not be opened',
        line: /^shared\.zip: not a zip file, or a damaged one \("data\/zeros\.bin" unpacks to more than the 62914560 bytes it declares\)$/ },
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
      if (c.failed) {
        assert.equal(shown.phase, 'failed', c.name);
        assert.equal(shown.title, c.failed, c.name);
        const lines = shown.error ? [shown.error] : shown.check;
        assert.ok(lines.some((l) => c.line.test(l)), `${c.name}:\n${lines.join('\n')}`);
        // Nothing of a refused or broken stage is left beyond its folder.
        assert.ok(shown.files.every((f) => f.startsWith('/stage/data/')), c.name);
      } else {
        assertPlayed(shown, c.name, c.files);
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

// The test stage's files, deflated, as handZip's entries, then `more`.
function handStage(...more) {
  const files = {};
  for (const [name, body] of Object.entries(stage({ enemies: [300] }))) {
    files[`data/${name}`] = body;
  }
  return handZip([...deflated(files), ...more]);
}

// In the page, before its scripts: the stage's worker gets `ms` to answer
// (stagerules.js's LIMITS.openMs), set as the page's rules are made.
function shortLimit(ms) {
  let stages;
  Object.defineProperty(window, 'jogoStages', {
    configurable: true,
    get: () => stages,
    set: (value) => {
      value.LIMITS.openMs = ms;
      stages = value;
    },
  });
}

// What the browser keeps for offline play: {cache: [address, ...]}, each
// cache's addresses sorted.
function offlineCopies(page) {
  return page.evaluate(async () => {
    const kept = {};
    for (const name of await caches.keys()) {
      kept[name] = (await (await caches.open(name)).keys()).map((r) => r.url).sort();
    }
    return kept;
  });
}

describe('a hostile link', () => {
  // Every case is refused with its line, in at most the 120 s that visit()
  // waits (the worker's time limit, 60 s, and a download on a loaded
  // machine fit in it; all but the held worker are refused in a few
  // seconds); the page answers meanwhile; nothing of it is kept offline.
  it('is refused with a clear line, the page answering, nothing of it kept', async (t) => {
    const MB = 1 << 20;
    const zeros = Buffer.alloc(64 * MB);
    const copies = [];
    for (let i = 0; i < 20; i++) {
      copies.push({ name: `data/copy${i}.bin`, sameAs: 8 });
    }
    const other = new h.Server(); // another site, which shares its files with any
    await other.start();
    try {
      const elsewhere = other.site(null, { extra: { 'stage.zip': handStage() } });
      other.shareWithAnySite(new URL(elsewhere).pathname.split('/')[1]);
      const damaged = 'shared\\.zip: not a zip file, or a damaged one';
      const cases = [
        { name: 'a stored entry that lies about its size',
          zip: handStage({ name: 'data/big.bin', body: Buffer.alloc(MB), size: 10 }),
          line: new RegExp(`^${damaged} \\("data/big\\.bin" is stored as 1048576 bytes but declares 10\\)$`) },
        { name: 'twenty names for the same megabyte',
          zip: handStage({ name: 'data/big.bin', body: Buffer.alloc(MB) }, ...copies),
          line: new RegExp(`^${damaged} \\("data/copy0\\.bin" shares its data with "data/big\\.bin"\\)$`) },
        { name: 'a deflated entry that declares 1 byte and holds 64 MB',
          zip: handStage({ name: 'data/one.bin', body: zeros, method: 8, size: 1 }),
          line: new RegExp(`^${damaged} \\("data/one\\.bin" unpacks to more than the 1 bytes it declares\\)$`) },
        { name: 'a name 32,000 folders deep',
          zip: handStage({ name: `data/${'d/'.repeat(32000)}x.txt`, body: Buffer.from('x') }),
          line: /^shared\.zip: refused: "data\/(d\/){37}d…" is 64010 characters long; a stage's names may be at most 1024$/ },
        { name: 'a name 40 folders deep',
          zip: handStage({ name: `data/${'d/'.repeat(40)}x.txt`, body: Buffer.from('x') }),
          line: /^shared\.zip: refused: "data\/(d\/){37}d…" is 41 folders deep; a stage's names may be at most 31 deep$/ },
        { name: 'a name that turns right to left',
          zip: handStage({ name: 'data/img/\u202egnp.exe', body: Buffer.from('x') }),
          line: /^shared\.zip: refused: "data\/img\/\\u202egnp\.exe" has an invisible formatting character in its name/ },
        { name: 'a link that is prose',
          link: 'The game needs an update: call 555-0100',
          line: /^Could not download "The game needs an update: call 555-0100": 404 Not Found$/ },
        { name: 'a link redirected to another site',
          link: 'go.zip', redirect: new URL('stage.zip', elsewhere).href,
          // The page's policy stops the fetch (connect-src), or the page
          // sees where it ended: either way, nothing of the other site.
          line: /^(go\.zip: it leads to another site; only a stage on this site can be opened from a link|Could not download go\.zip: the site could not be reached)$/ },
        { name: 'a huge file of this site, 100 MB sent as 100 KB of gzip',
          files: { 'huge.zip': Buffer.alloc(100 * MB) }, gzip: true, link: 'huge.zip',
          line: /^huge\.zip: larger than 64 MB; a stage may unpack to at most 64 MB$/ },
        { name: 'a worker that never answers (its fflate.js held back)',
          zip: handStage(), hold: 'fflate.js', watch: `(${shortLimit})(3000);`,
          line: /^shared\.zip: took more than 3 s to unpack and check; a stage must open in at most 3 s$/,
          answers: true },
      ];
      for (const c of cases) {
        const extra = c.files || (c.zip ? { 'shared.zip': c.zip } : {});
        const url = session.server.site(null, { extra, gzip: c.gzip });
        const site = new URL(url).pathname.split('/')[1];
        if (c.redirect) {
          session.server.redirect(site, 'go.zip', c.redirect);
        }
        const held = c.hold ? session.server.hold(site, c.hold, { bytes: 0 }) : null;
        const link = c.link || 'shared.zip';
        let shown;
        try {
          shown = await visit(`${url}?stage=${encodeURIComponent(link)}`, {
            watch: c.watch, then: offlineCopies });
        } finally {
          if (held) {
            held.release();
          }
        }
        assert.equal(shown.phase, 'failed', `${c.name}: ${shown.title} ${shown.error}`);
        assert.equal(shown.title, 'The stage could not be opened', c.name);
        assert.match(shown.error, c.line, c.name);
        assert.equal(shown.pageTitle, 'Jogo', `${c.name}: the page's title`);
        // Nothing of a refused stage reaches the game's file system.
        assert.deepEqual(shown.files, [], c.name);
        assert.deepEqual(shown.errors, [], c.name);
        const stages = shown.then['jogo-stages'] || [];
        assert.deepEqual(stages, [], `${c.name}: kept offline`);
        if (c.answers) {
          assertAnswered(t, shown, c.name);
        }
      }
    } finally {
      await other.stop();
    }
  });

  // The file says its size, so the page refuses it at once: reading 64 MB
  // through the worker's stream took more than the page's 20 s without a
  // byte on a machine under a load of 25, and proves nothing more here (the
  // table above reads a gzip-sent one to its limit).
  it('served by the offline worker, a huge file of this site is not kept', async () => {
    const url = session.server.site(undefined, { extra: { 'huge.zip': Buffer.alloc(100 << 20) } });
    const page = await h.openGame(session.browser, url);
    try {
      await h.waitPhase(page, 'playing', 60000);
      await page.waitForFunction(() => navigator.serviceWorker.controller !== null,
                                 { timeout: 60000, polling: 200 });
      const before = await offlineCopies(page);
      await page.goto(`${url}?stage=huge.zip`);
      const shown = await h.waitPhase(page, 'failed', 60000);
      assert.match(shown, /huge\.zip: larger than 64 MB; a stage may unpack to at most 64 MB/);
      // The worker served the download: it kept none of it.
      assert.ok(await page.evaluate(() => navigator.serviceWorker.controller !== null));
      assert.deepEqual(await offlineCopies(page), before);
      assert.ok(Object.values(before).flat().every((u) => !/huge/.test(u)), JSON.stringify(before));
      assert.deepEqual(h.pageErrors(page), []);
    } finally {
      await page.closeAll();
    }
  });

  it('plays under a clean title when its name is strange, and is kept offline once', async () => {
    const name = '\u202eCall 555-0100\u2066 now';
    const url = session.server.site(null, { extra: { [`${name}.zip`]: handStage() } });
    const shown = await visit(`${url}?stage=${encodeURIComponent(name)}.zip%3Fv%3D1`, {
      then: async (page) => {
        // Kept once its check passed: wait for it, then ask again with
        // another query, which is the same stage.
        await page.waitForFunction(() => caches.open('jogo-stages').then((c) => c.keys())
          .then((keys) => keys.length === 1), { timeout: 60000, polling: 200 });
        return offlineCopies(page);
      } });
    assertPlayed(shown, 'a strange name');
    assert.equal(shown.pageTitle, 'Call 555-0100 now · Jogo');
    assert.deepEqual(shown.then['jogo-stages'],
                     [new URL(`${encodeURIComponent(name)}.zip`, url).href]);
  });
});
