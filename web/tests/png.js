// Tiny image encoders for the tests' own images: PNG of any kind (no
// filtering), 24-bit BMP, and GIF with a transparent colour.
'use strict';

const zlib = require('zlib');

const crcTable = new Uint32Array(256).map((_, n) => {
  let c = n;
  for (let k = 0; k < 8; k++) {
    c = c & 1 ? 0xedb88320 ^ (c >>> 1) : c >>> 1;
  }
  return c >>> 0;
});

function crc32(bytes) {
  let c = 0xffffffff;
  for (const b of bytes) {
    c = crcTable[(c ^ b) & 0xff] ^ (c >>> 8);
  }
  return (c ^ 0xffffffff) >>> 0;
}

function chunk(type, data) {
  const head = Buffer.alloc(8);
  head.writeUInt32BE(data.length, 0);
  head.write(type, 4, 'ascii');
  const crc = Buffer.alloc(4);
  crc.writeUInt32BE(crc32(Buffer.concat([head.subarray(4), data])), 0);
  return Buffer.concat([head, data, crc]);
}

// A PNG of any kind: `colourType` and `bitDepth` as in its header, sample(x,
// y) giving the pixel's samples (each bitDepth / 8 bytes, big-endian), and
// extra chunks before the image data, e.g. [['PLTE', bytes], ['tRNS', bytes]].
function pngFile({ width, height, colourType, bitDepth = 8, sample, chunks = [] }) {
  const bytesPerSample = bitDepth / 8;
  const rows = [];
  for (let y = 0; y < height; y++) {
    const row = [0]; // no filter
    for (let x = 0; x < width; x++) {
      for (const v of sample(x, y)) {
        for (let b = bytesPerSample - 1; b >= 0; b--) {
          row.push((v >> (8 * b)) & 0xff);
        }
      }
    }
    rows.push(Buffer.from(row));
  }
  const header = Buffer.alloc(13);
  header.writeUInt32BE(width, 0);
  header.writeUInt32BE(height, 4);
  header.set([bitDepth, colourType, 0, 0, 0], 8);
  return Buffer.concat([
    Buffer.from([0x89, 0x50, 0x4e, 0x47, 0x0d, 0x0a, 0x1a, 0x0a]),
    chunk('IHDR', header),
    ...chunks.map(([type, data]) => chunk(type, Buffer.from(data))),
    chunk('IDAT', zlib.deflateSync(Buffer.concat(rows))),
    chunk('IEND', Buffer.alloc(0)),
  ]);
}

// An 8-bit RGBA PNG whose pixel (x, y) is pixel(x, y) = [r, g, b, a].
function encodePng(width, height, pixel) {
  return pngFile({ width, height, colourType: 6, sample: pixel });
}

function solidPng(width, height, rgba) {
  return encodePng(width, height, () => rgba);
}

// A 24-bit BMP (rows bottom-up, padded to four bytes); pixel(x, y) = [r, g, b].
function bmpFile(width, height, pixel) {
  const stride = Math.ceil((width * 3) / 4) * 4;
  const file = Buffer.alloc(54 + stride * height);
  file.write('BM', 0, 'ascii');
  file.writeUInt32LE(file.length, 2);
  file.writeUInt32LE(54, 10); // where the pixels start
  file.writeUInt32LE(40, 14); // BITMAPINFOHEADER
  file.writeInt32LE(width, 18);
  file.writeInt32LE(height, 22);
  file.writeUInt16LE(1, 26); // planes
  file.writeUInt16LE(24, 28); // bits per pixel
  for (let y = 0; y < height; y++) {
    const row = 54 + (height - 1 - y) * stride;
    for (let x = 0; x < width; x++) {
      const [r, g, b] = pixel(x, y);
      file.set([b, g, r], row + 3 * x);
    }
  }
  return file;
}

// A GIF of two colours, `colours` = [[r, g, b], [r, g, b]], colour 1
// transparent; index(x, y) is 0 or 1. The image data is LZW with a clear code
// before every second pixel, so codes stay 3 bits wide.
function gifFile(width, height, colours, index) {
  const codes = [];
  for (let i = 0; i < width * height; i++) {
    if (i % 2 === 0) {
      codes.push(4); // clear
    }
    codes.push(index(i % width, Math.floor(i / width)));
  }
  codes.push(5); // end of information
  const packed = [];
  let bits = 0;
  let count = 0;
  for (const code of codes) {
    bits |= code << count;
    count += 3;
    while (count >= 8) {
      packed.push(bits & 0xff);
      bits >>= 8;
      count -= 8;
    }
  }
  if (count > 0) {
    packed.push(bits & 0xff);
  }
  const blocks = [];
  for (let i = 0; i < packed.length; i += 255) {
    const part = packed.slice(i, i + 255);
    blocks.push(part.length, ...part);
  }
  const screen = Buffer.alloc(7);
  screen.writeUInt16LE(width, 0);
  screen.writeUInt16LE(height, 2);
  screen.set([0x80, 0, 0], 4); // a global table of 2 colours
  const image = Buffer.alloc(10);
  image[0] = 0x2c;
  image.writeUInt16LE(width, 5);
  image.writeUInt16LE(height, 7);
  return Buffer.concat([
    Buffer.from('GIF89a', 'ascii'), screen, Buffer.from([...colours[0], ...colours[1]]),
    Buffer.from([0x21, 0xf9, 4, 1, 0, 0, 1, 0]), // colour 1 is transparent
    image, Buffer.from([2, ...blocks, 0, 0x3b]),
  ]);
}

module.exports = { chunk, pngFile, encodePng, solidPng, bmpFile, gifFile };
