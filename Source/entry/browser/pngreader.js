// A quick reader for the commonest large PNG, in the image decoder worker:
// 8 bits a sample, RGB or RGBA, not interlaced (what image editors write for a
// background). The browser inflates the image data (its own zlib, several
// times quicker than stb_image's in wasm); the rows are unfiltered here. The
// pixels are those stb_image gives, byte for byte: for such a file the format
// fixes every one of them. It takes a file only where stb_image would read it
// to those pixels; anything else (another kind, a damaged file, anything it
// is unsure of) it leaves to stb_image (null), which decides as it would have
// alone.
'use strict';

var PNG_SIGNATURE = [0x89, 0x50, 0x4e, 0x47, 0x0d, 0x0a, 0x1a, 0x0a];

// The chunks of `bytes` up to IEND, with the header read, when they are all
// this reader's to take: IHDR first and once, image data, ancillary chunks it
// may skip as stb_image does, then IEND, all within the file. Null otherwise.
function jogoPngLayout(bytes) {
  if (bytes.length < 8 || PNG_SIGNATURE.some(function(b, i) { return bytes[i] !== b; })) {
    return null;
  }
  var view = new DataView(bytes.buffer, bytes.byteOffset, bytes.byteLength);
  var layout = null;
  var data = [];
  for (var at = 8; at + 12 <= bytes.length;) {
    var length = view.getUint32(at);
    var type = String.fromCharCode(bytes[at + 4], bytes[at + 5], bytes[at + 6], bytes[at + 7]);
    var body = at + 8;
    if (length > bytes.length - body - 4) {
      return null; // runs past the end of the file
    }
    if (layout === null) {
      if (type !== 'IHDR' || length !== 13) {
        return null;
      }
      layout = {
        width: view.getUint32(body),
        height: view.getUint32(body + 4),
        depth: bytes[body + 8],
        colour: bytes[body + 9],
        methods: [bytes[body + 10], bytes[body + 11], bytes[body + 12]], // all 0 here
        data: data,
      };
    } else if (type === 'IDAT') {
      data.push(bytes.subarray(body, body + length));
    } else if (type === 'IEND') {
      return data.length > 0 ? layout : null;
    } else if (type.charCodeAt(0) < 0x61 || type === 'tRNS') {
      // Critical (IHDR again, PLTE, CgBI, unknown) or a colour key: stb_image's.
      return null;
    }
    at = body + length + 4;
  }
  return null; // no IEND
}

// Whether this machine keeps the low byte of a word first, as every browser's
// does: then the four bytes of a pixel go out as one word.
var LITTLE_ENDIAN = new Uint8Array(new Uint32Array([1]).buffer)[0] === 1;

// Undoes the filter `filter` of one row where it is, against `prior`, the row
// above it, already unfiltered (zeros above the first); false on an unknown
// filter. A byte array keeps every sum modulo 256 by itself.
function jogoUnfilterRow(filter, row, prior, channels) {
  var stride = row.length;
  var x;
  switch (filter) {
  case 0: // none
    return true;
  case 1: // sub
    for (x = channels; x < stride; x++) row[x] += row[x - channels];
    return true;
  case 2: // up
    for (x = 0; x < stride; x++) row[x] += prior[x];
    return true;
  case 3: // average
    for (x = 0; x < channels; x++) row[x] += prior[x] >> 1;
    for (x = channels; x < stride; x++) row[x] += (row[x - channels] + prior[x]) >> 1;
    return true;
  case 4: // Paeth
    for (x = 0; x < channels; x++) row[x] += prior[x];
    for (x = channels; x < stride; x++) {
      var a = row[x - channels];
      var b = prior[x];
      var c = prior[x - channels];
      var pa = Math.abs(b - c);
      var pb = Math.abs(a - c);
      var pc = Math.abs(a + b - c - c);
      row[x] += pa <= pb && pa <= pc ? a : pb <= pc ? b : c;
    }
    return true;
  default:
    return false;
  }
}

// Writes the unfiltered row `row` as row `y` of `rgba`, 4 bytes a pixel
// (`words`, the same memory as 32-bit words, or null).
function jogoPutRow(row, y, channels, rgba, words) {
  var stride = row.length;
  var x;
  var o = y * (stride / channels) * 4;
  if (channels === 4) {
    rgba.set(row, o);
  } else if (words !== null) {
    for (x = 0, o >>= 2; x < stride; x += 3, o++) {
      words[o] = row[x] | (row[x + 1] << 8) | (row[x + 2] << 16) | 0xff000000;
    }
  } else {
    for (x = 0; x < stride; x += 3, o += 4) {
      rgba[o] = row[x];
      rgba[o + 1] = row[x + 1];
      rgba[o + 2] = row[x + 2];
      rgba[o + 3] = 255;
    }
  }
}

// The image data of `layout` inflated by the browser and unfiltered a row at
// a time as it comes, into `rgba` (RGBA, 4 bytes a pixel). False, with the
// stream given up, on a damaged stream, a wrong check sum, an unknown filter,
// more or fewer bytes than the rows need, data after the stream, or no
// DecompressionStream in this browser. Holds two rows of the image data at
// most, whatever the stream unpacks to.
async function jogoReadRows(layout, channels, rgba) {
  if (typeof DecompressionStream !== 'function') {
    return false;
  }
  var stream = new DecompressionStream('deflate');
  var writer = stream.writable.getWriter();
  var reader = stream.readable.getReader();
  // Fed from memory as it is read (a Blob's stream would go through the
  // browser's blob store, several times slower).
  var feeding = (async function() {
    for (var i = 0; i < layout.data.length; i++) {
      await writer.write(layout.data[i]);
    }
    await writer.close();
  })();
  feeding.catch(function() {}); // a damaged stream fails the reading too
  var stride = layout.width * channels;
  var words = LITTLE_ENDIAN && channels === 3 ?
      new Uint32Array(rgba.buffer, rgba.byteOffset, rgba.length >> 2) : null;
  // The row being filled (its filter byte first) and the one above it.
  var line = new Uint8Array(1 + stride);
  var above = new Uint8Array(1 + stride);
  var filled = 0;
  var y = 0;
  try {
    for (;;) {
      var part = await reader.read();
      if (part.done) {
        return y === layout.height && filled === 0;
      }
      var bytes = part.value;
      for (var at = 0; at < bytes.length;) {
        if (y === layout.height) {
          return false; // more than the rows need
        }
        var take = Math.min(bytes.length - at, line.length - filled);
        line.set(bytes.subarray(at, at + take), filled);
        filled += take;
        at += take;
        if (filled === line.length) {
          var row = line.subarray(1);
          if (!jogoUnfilterRow(line[0], row, above.subarray(1), channels)) {
            return false;
          }
          jogoPutRow(row, y, channels, rgba, words);
          var done = line;
          line = above;
          above = done;
          filled = 0;
          y++;
        }
      }
    }
  } catch (e) {
    return false;
  } finally {
    reader.cancel().catch(function() {});
  }
}

// The file in `bytes` (a Uint8Array) as {width, height, pixels}, the pixels
// RGBA in an ArrayBuffer; null when it is not this reader's kind of file or
// not a sound one.
async function jogoReadPng(bytes) {
  var layout = jogoPngLayout(bytes);
  if (layout === null || layout.depth !== 8 || (layout.colour !== 2 && layout.colour !== 6) ||
      layout.methods.some(function(m) { return m !== 0; })) {
    return null;
  }
  var width = layout.width;
  var height = layout.height;
  var channels = layout.colour === 6 ? 4 : 3;
  // stb_image's own limits on a header.
  if (width === 0 || height === 0 || width > (1 << 24) || height > (1 << 24) ||
      Math.floor(Math.floor((1 << 30) / width) / channels) < height) {
    return null;
  }
  var pixels = new Uint8Array(width * height * 4);
  if (!(await jogoReadRows(layout, channels, pixels))) {
    return null;
  }
  return { width: width, height: height, pixels: pixels.buffer };
}

if (typeof module === 'object' && module.exports) {
  module.exports = { jogoReadPng: jogoReadPng };
}
