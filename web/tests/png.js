// Tiny PNG encoder for the tests' own images: 8-bit RGBA, no filtering.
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

module.exports = { pngFile, encodePng, solidPng };
