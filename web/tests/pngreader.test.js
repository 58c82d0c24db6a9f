// The decoder worker's quick PNG reader, in Node (which has the browser's
// DecompressionStream): the exact pixels of the files it takes, and every file
// it is not sure of left to stb_image (null).
'use strict';

const assert = require('node:assert/strict');
const { execFileSync } = require('node:child_process');
const fs = require('node:fs');
const os = require('node:os');
const path = require('node:path');
const { describe, it } = require('node:test');
const zlib = require('node:zlib');

const { chunk } = require('./png');
const { jogoReadPng } = require('../../Source/entry/browser/pngreader.js');

// Noise that no filter predicts, the same on every run.
function noise(length, seed) {
  const bytes = Buffer.alloc(length);
  let s = seed;
  for (let i = 0; i < length; i++) {
    s = (s * 1103515245 + 12345) >>> 0;
    bytes[i] = s >>> 16;
  }
  return bytes;
}

// `samples` (rows of width x channels bytes) as a PNG written by ImageMagick,
// which filters each row with whichever of the five filters suits it best.
function imageMagickPng(width, height, channels, samples) {
  const dir = fs.mkdtempSync(path.join(os.tmpdir(), 'jogo-png-'));
  try {
    const raw = path.join(dir, 'in.raw');
    const out = path.join(dir, 'out.png');
    fs.writeFileSync(raw, samples);
    execFileSync('convert', ['-size', `${width}x${height}`, '-depth', '8',
                             `${channels === 4 ? 'rgba' : 'rgb'}:${raw}`,
                             '-define', 'png:compression-filter=5',
                             '-define', `png:color-type=${channels === 4 ? 6 : 2}`,
                             '-define', 'png:bit-depth=8', out]);
    return fs.readFileSync(out);
  } finally {
    fs.rmSync(dir, { recursive: true, force: true });
  }
}

function rgbaOf(samples, channels) {
  if (channels === 4) {
    return samples;
  }
  const rgba = Buffer.alloc((samples.length / 3) * 4);
  for (let i = 0, o = 0; i < samples.length; i += 3, o += 4) {
    rgba.set([samples[i], samples[i + 1], samples[i + 2], 255], o);
  }
  return rgba;
}

// The filter bytes of a PNG's rows, from its inflated image data.
function filtersOf(png, width, channels) {
  const data = [];
  for (let at = 8; at < png.length;) {
    const length = png.readUInt32BE(at);
    if (png.toString('latin1', at + 4, at + 8) === 'IDAT') {
      data.push(png.subarray(at + 8, at + 8 + length));
    }
    at += length + 12;
  }
  const raw = zlib.inflateSync(Buffer.concat(data));
  const kinds = new Set();
  for (let at = 0; at < raw.length; at += 1 + width * channels) {
    kinds.add(raw[at]);
  }
  return [...kinds].sort();
}

// A PNG from its parts: IHDR fields (8-bit RGB by default), the rows as they
// go into the image data (each its filter byte then its samples), and where
// need be other chunks, image data as given, or no IEND.
function pngOf({ width = 4, height = 2, depth = 8, colour = 2, interlace = 0, rows, data,
                 before = [], after = [], end = true }) {
  const header = Buffer.alloc(13);
  header.writeUInt32BE(width, 0);
  header.writeUInt32BE(height, 4);
  header.set([depth, colour, 0, 0, interlace], 8);
  return Buffer.concat([
    Buffer.from([0x89, 0x50, 0x4e, 0x47, 0x0d, 0x0a, 0x1a, 0x0a]),
    chunk('IHDR', header),
    ...before.map(([type, body]) => chunk(type, Buffer.from(body))),
    chunk('IDAT', data || zlib.deflateSync(rows)),
    ...after.map(([type, body]) => chunk(type, Buffer.from(body))),
    end ? chunk('IEND', Buffer.alloc(0)) : Buffer.alloc(0),
  ]);
}

// Two rows of 4 RGB pixels, no filter.
const ROWS = Buffer.concat([Buffer.from([0]), noise(12, 1), Buffer.from([0]), noise(12, 2)]);

describe('the quick PNG reader', () => {
  it('gives the exact pixels of RGB and RGBA files filtered every way', async () => {
    const cases = [
      { width: 1, height: 1, channels: 3 },
      { width: 67, height: 40, channels: 3 },
      { width: 67, height: 40, channels: 4 },
      { width: 300, height: 25, channels: 4 },
    ];
    const filters = new Set();
    for (const c of cases) {
      const name = `${c.width}x${c.height}, ${c.channels} channels`;
      const samples = noise(c.width * c.height * c.channels, c.width + c.channels);
      const png = imageMagickPng(c.width, c.height, c.channels, samples);
      filtersOf(png, c.width, c.channels).forEach((f) => filters.add(f));
      const read = await jogoReadPng(new Uint8Array(png));
      assert.ok(read, `${name}: not read`);
      assert.deepEqual([read.width, read.height], [c.width, c.height], name);
      assert.ok(Buffer.from(read.pixels).equals(rgbaOf(samples, c.channels)),
                `${name}: other pixels`);
    }
    // Else the files would not show what the test claims.
    assert.deepEqual([...filters].sort(), [0, 1, 2, 3, 4]);
  });

  it('reads image data split over chunks, around ancillary chunks, and stops at IEND',
     async () => {
       const packed = zlib.deflateSync(ROWS);
       const header = pngOf({ rows: ROWS }).subarray(0, 33); // signature and IHDR
       const split = Buffer.concat([
         header, chunk('tEXt', Buffer.from('Title\0x')), chunk('gAMA', Buffer.from([0, 0, 177, 143])),
         chunk('IDAT', packed.subarray(0, 5)), chunk('tIME', Buffer.alloc(7)),
         chunk('IDAT', packed.subarray(5)), chunk('IEND', Buffer.alloc(0)),
         Buffer.from('anything after the end'),
       ]);
       const read = await jogoReadPng(new Uint8Array(split));
       assert.ok(read);
       assert.ok(Buffer.from(read.pixels).equals(
         rgbaOf(Buffer.concat([ROWS.subarray(1, 13), ROWS.subarray(14)]), 3)));
     });

  it('leaves to stb_image the kinds of file it does not read', async () => {
    const cases = [
      { name: 'not a PNG', file: Buffer.from('GIF89a and the rest') },
      { name: '16 bits a sample', file: pngOf({ depth: 16, rows: ROWS }) },
      { name: 'grey', file: pngOf({ colour: 0, rows: ROWS }) },
      { name: 'palette', file: pngOf({ colour: 3, rows: ROWS, before: [['PLTE', [1, 2, 3]]] }) },
      { name: 'interlaced', file: pngOf({ interlace: 1, rows: ROWS }) },
      { name: 'a colour key', file: pngOf({ rows: ROWS, before: [['tRNS', [0, 1, 0, 2, 0, 3]]] }) },
      { name: 'a palette in an RGB file', file: pngOf({ rows: ROWS, before: [['PLTE', [1, 2, 3]]] }) },
      { name: 'a critical chunk of its own', file: pngOf({ rows: ROWS, before: [['CgBI', [0]]] }) },
    ];
    for (const c of cases) {
      assert.equal(await jogoReadPng(new Uint8Array(c.file)), null, c.name);
    }
  });

  it('leaves to stb_image every damaged file stb_image refuses', async () => {
    const packed = zlib.deflateSync(ROWS);
    const cases = [
      { name: 'no IEND', file: pngOf({ rows: ROWS, end: false }) },
      { name: 'cut inside its image data', file: pngOf({ rows: ROWS }).subarray(0, 60) },
      { name: 'no image data', file: pngOf({ rows: ROWS }).subarray(0, 33) },
      { name: 'zero width', file: pngOf({ width: 0, rows: ROWS }) },
      { name: 'larger than stb_image reads',
        file: pngOf({ width: 1 << 16, height: 1 << 14, rows: ROWS }) },
      { name: 'rows one byte short', file: pngOf({ rows: ROWS.subarray(0, ROWS.length - 1) }) },
      { name: 'a byte more than the rows',
        file: pngOf({ rows: Buffer.concat([ROWS, Buffer.from([0])]) }) },
      { name: 'an unknown filter',
        file: pngOf({ rows: Buffer.concat([Buffer.from([5]), ROWS.subarray(1)]) }) },
      { name: 'damaged compressed data',
        file: pngOf({ data: Buffer.concat([packed.subarray(0, 2), Buffer.alloc(20, 0xff)]) }) },
      { name: 'data that unpacks far past its rows',
        file: pngOf({ data: zlib.deflateSync(Buffer.alloc(64 << 20)) }) },
    ];
    for (const c of cases) {
      assert.equal(await jogoReadPng(new Uint8Array(c.file)), null, c.name);
    }
  });

  it('reads damage stb_image reads past to its pixels, or leaves it', async () => {
    // stb_image checks neither the check sum nor what follows the stream.
    const packed = zlib.deflateSync(ROWS);
    const badSum = Buffer.from(packed);
    badSum[badSum.length - 1] ^= 1;
    const pixels = rgbaOf(Buffer.concat([ROWS.subarray(1, 13), ROWS.subarray(14)]), 3);
    const cases = [
      { name: 'a wrong check sum', file: pngOf({ data: badSum }) },
      { name: 'bytes after the compressed data',
        file: pngOf({ data: Buffer.concat([packed, Buffer.from([1, 2])]) }) },
    ];
    for (const c of cases) {
      const read = await jogoReadPng(new Uint8Array(c.file));
      assert.ok(read === null || Buffer.from(read.pixels).equals(pixels), c.name);
    }
  });
});
