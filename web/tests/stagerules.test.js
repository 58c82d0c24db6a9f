// The page's rules for a stage's zip (stagerules.js, stageunpack.js), in
// Node, as the stage's worker runs them: what a zip declares is checked against what it holds, so
// that neither the memory nor the work of unpacking it rests on its word;
// names that no stage has (too deep, too long, disguised) are refused; and a
// line quotes a stranger's text only as a short, escaped name. The work is
// counted in bytes inflated (a seam around fflate), never timed.
'use strict';

const assert = require('assert/strict');
const fs = require('fs');
const path = require('path');
const vm = require('vm');
const { describe, it } = require('node:test');

const { handZip, deflated } = require('./zips');

const WEB = path.join(__dirname, '..');
// The same file the build copies beside the page as fflate.js.
const FFLATE = path.join(WEB, 'node_modules', 'fflate', 'umd', 'index.js');

// The stage's rules in a context of their own, loaded as the stage's worker
// loads them (stageworker.js, run there up to its first message);
// `inflated.bytes` counts what fflate's inflater gave.
function rules() {
  const context = vm.createContext({ TextDecoder, console });
  context.self = context;
  const inflated = { bytes: 0 };
  context.importScripts = (...files) => {
    for (const file of files) {
      if (file !== 'fflate.js') {
        vm.runInContext(fs.readFileSync(path.join(WEB, file), 'utf8'), context);
        continue;
      }
      vm.runInContext(fs.readFileSync(FFLATE, 'utf8'), context);
      const Inflate = context.fflate.Inflate;
      context.fflate = { ...context.fflate, Inflate: function (ondata) {
        return new Inflate((part, final) => {
          inflated.bytes += part.length;
          ondata(part, final);
        });
      } };
    }
  };
  vm.runInContext(fs.readFileSync(path.join(WEB, 'stageworker.js'), 'utf8'), context);
  return { ...context.jogoStages, inflated };
}

// What unzip made of `zip`: {files: {path: length}} or {refused: line}.
function unzipped(zip, source = 'bad.zip') {
  const r = rules();
  try {
    const files = r.unzip(source, new Uint8Array(zip));
    return { files: Object.fromEntries(Object.entries(files).map(([p, b]) => [p, b.length])),
             inflated: r.inflated.bytes, contents: files };
  } catch (error) {
    assert.ok(error instanceof r.StageError, error.stack);
    return { refused: error.message, inflated: r.inflated.bytes };
  }
}

const STAGE = { 'data/fase1.txt': 'data/img/bg.png\n0\n', 'data/pc_1.txt': '1\nx 1 1\n' };
const MB = 1 << 20;

describe('a zip is measured, not believed', () => {
  it('unpacks an honest zip, stored and deflated, to exactly its files', () => {
    const body = Buffer.alloc(3 * MB, 7);
    const got = unzipped(handZip([...deflated(STAGE), { name: 'data/big.bin', body, method: 8 },
                                  { name: 'data/raw.bin', body: Buffer.from([1, 2, 3]) },
                                  { name: 'data/img/', body: Buffer.alloc(0) },
                                  { name: 'readme.txt', body: Buffer.from('not the stage') }]));
    assert.deepEqual(got.files, { 'data/fase1.txt': 18, 'data/pc_1.txt': 8, 'data/big.bin': 3 * MB,
                                  'data/raw.bin': 3 });
    assert.ok(Buffer.from(got.contents['data/big.bin']).equals(body));
  });

  it('refuses what a zip declares and does not hold, having unpacked no more than it said', () => {
    const zeros = Buffer.alloc(64 * MB); // deflates to 64 KB: 1 KB of it gives 1 MB
    const many = [];
    for (let i = 0; i < 20; i++) {
      many.push({ name: `data/copy${i}.bin`, sameAs: 2 });
    }
    const cases = [
      { name: 'a stored entry longer than it declares',
        zip: handZip([...deflated(STAGE), { name: 'data/big.bin', body: Buffer.alloc(MB), size: 10 }]),
        line: /^bad\.zip: not a zip file, or a damaged one \("data\/big\.bin" is stored as 1048576 bytes but declares 10\)$/ },
      { name: 'a stored entry shorter than it declares',
        zip: handZip([...deflated(STAGE), { name: 'data/big.bin', body: Buffer.alloc(10), size: MB }]),
        line: /"data\/big\.bin" is stored as 10 bytes but declares 1048576\)$/ },
      { name: 'twenty names for the same data',
        zip: handZip([...deflated(STAGE), { name: 'data/big.bin', body: Buffer.alloc(MB) }, ...many]),
        line: /^bad\.zip: not a zip file, or a damaged one \("data\/copy0\.bin" shares its data with "data\/big\.bin"\)$/ },
      { name: 'a deflated entry that declares 1 byte and inflates to 64 MB',
        zip: handZip([...deflated(STAGE), { name: 'data/one.bin', body: zeros, method: 8, size: 1 }]),
        line: /^bad\.zip: not a zip file, or a damaged one \("data\/one\.bin" unpacks to more than the 1 bytes it declares\)$/,
        most: 20 * MB },
      { name: 'a deflated entry that declares 60 MB and holds 64 MB',
        zip: handZip([...deflated(STAGE), { name: 'data/more.bin', body: zeros, method: 8, size: 60 * MB }]),
        line: /"data\/more\.bin" unpacks to more than the 62914560 bytes it declares\)$/,
        most: 80 * MB },
      { name: 'a deflated entry that holds less than it declares',
        zip: handZip([...deflated(STAGE), { name: 'data/few.bin', body: Buffer.alloc(1000), method: 8,
                                            size: 50 * MB }]),
        line: /"data\/few\.bin" unpacks to 1000 bytes, not the 52428800 it declares\)$/ },
      { name: 'not a zip', zip: Buffer.from('PK\u0003\u0004 not a zip at all'),
        line: /^bad\.zip: not a zip file, or a damaged one \(no end of its directory\)$/ },
    ];
    // Data that runs past the directory: the first entry's packed length
    // made larger than the zip.
    const past = handZip([...deflated(STAGE)]);
    past.writeUInt32LE(past.length * 2, past.indexOf(Buffer.from([0x50, 0x4b, 1, 2])) + 20);
    cases.push({ name: 'packed sizes that add up to more than the zip', zip: past,
                 line: /^bad\.zip: not a zip file, or a damaged one \("data\/fase1\.txt" lies beyond the zip's data\)$/ });
    for (const c of cases) {
      const got = unzipped(c.zip);
      assert.match(got.refused || `unpacked: ${JSON.stringify(got.files)}`, c.line, c.name);
      assert.ok(got.inflated <= (c.most || MB), `${c.name}: ${got.inflated} bytes inflated`);
    }
  });
});

describe('names', () => {
  const deep = (n) => `data/${'d/'.repeat(n)}x.txt`;
  it('refuses names deeper, longer or more disguised than any stage\'s, and takes the rest', () => {
    const cases = [
      { name: '31 folders under the zip', file: deep(30) },
      { name: '32 folders', file: deep(31),
        line: /^bad\.zip: refused: "data\/(d\/){31}x\.txt" is 32 folders deep; a stage's names may be at most 31 deep$/ },
      { name: '32,000 folders in a 64 KB name', file: deep(32000),
        line: /^bad\.zip: refused: "data\/d\/.*…" is 64010 characters long; a stage's names may be at most 1024$/ },
      { name: 'a right-to-left override', file: 'data/img/\u202egnp.exe',
        line: /^bad\.zip: refused: "data\/img\/\\u202egnp\.exe" has an invisible formatting character in its name/ },
      { name: 'a zero-width space', file: 'data/fase\u200b1.txt',
        line: /^bad\.zip: refused: "data\/fase\\u200b1\.txt" has an invisible formatting character/ },
      { name: 'Persian, with its zero-width non-joiner', file: 'data/\u0645\u06cc\u200c\u062e\u0648\u0627\u0647\u0645.txt' },
      { name: 'Hebrew and Arabic letters', file: 'data/\u05e9\u05dc\u05d5\u05dd-\u0645\u0631\u062d\u0628\u0627.png' },
    ];
    for (const c of cases) {
      const got = unzipped(handZip([...deflated(STAGE), { name: c.file, body: Buffer.from('x') }]));
      if (c.line) {
        assert.match(got.refused || 'unpacked', c.line, c.name);
      } else {
        assert.equal(got.refused, undefined, c.name);
        assert.equal(got.files[c.file], 1, c.name);
      }
    }
  });

  it('checks a zip of the most names, each of the longest, in one pass', () => {
    // 2000 files 31 folders deep, names of 1000 characters: the folder sets
    // are made once, so this is quick; built quadratically it took minutes.
    const files = [];
    for (let i = 0; i < 2000; i++) {
      const folders = Array.from({ length: 30 }, (_, k) => `${k}${'f'.repeat(30)}`).join('/');
      files.push({ name: `data/${folders}/${i}.txt`.slice(-1000).replace(/^[^/]*\//, 'data/'),
                   body: Buffer.from('x') });
    }
    files[0] = deflated(STAGE)[0];
    files[1] = deflated(STAGE)[1];
    const got = unzipped(handZip(files));
    assert.equal(got.refused, undefined);
    assert.equal(Object.keys(got.files).length, 2000);
  });
});

describe('a stranger\'s text, as a line shows it', () => {
  it('is quoted, escaped and cut; a title keeps only the plain words; a line shows what hides', () => {
    const { quoted, shownSource, titleName, plainLine } = rules();
    const cases = [
      ['The game needs an update: call 555-0100', '"The game needs an update: call 555-0100"'],
      ['evil\u202etxt.zip', '"evil\\u202etxt.zip"'],
      ['two\nlines "quoted"', '"two\\nlines \\"quoted\\""'],
      ['x'.repeat(200), `"${'x'.repeat(80)}…"`],
      ['lone \ud800 half', '"lone \\ud800 half"'],
      ['\ud83d\ude00 a whole pair', '"\ud83d\ude00 a whole pair"'],
    ];
    for (const [text, shown] of cases) {
      assert.equal(quoted(text), shown, text);
    }
    assert.equal(shownSource('stages/my-stage_2.zip'), 'stages/my-stage_2.zip');
    assert.equal(shownSource('my stage.zip'), '"my stage.zip"');
    assert.equal(titleName('\u202eCall\u200b 555\n0100 \u2066now'), 'Call 555 0100 now');
    assert.equal(titleName('\u202e\u200b'), 'Stage');
    // The game's own lines keep their words; what hides is written out.
    assert.equal(plainLine('data/fase1.txt:1:1: error: Stage:: error loading background: ' +
                           'data/\u202egnp.exe'),
                 'data/fase1.txt:1:1: error: Stage:: error loading background: data/\\u202egnp.exe');
    assert.equal(titleName('y'.repeat(100)), `${'y'.repeat(40)}…`);
  });
});
