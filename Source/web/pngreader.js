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

// The image data of `layout` inflated by the browser: exactly `size` bytes, or
// null (a damaged stream, a wrong check sum, more or fewer bytes than the rows
// need, data after the stream, or no DecompressionStream in this browser).
// Never holds more than `size` bytes, whatever the stream unpacks to.
async function jogoInflate(layout, size) {
  if (typeof DecompressionStream !== 'function') {
    return null;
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
  var out = new Uint8Array(size);
  var filled = 0;
  try {
    for (;;) {
      var part = await reader.read();
      if (part.done) {
        return filled === size ? out : null;
      }
      if (part.value.length > size - filled) {
        return null;
      }
      out.set(part.value, filled);
      filled += part.value.length;
    }
  } catch (e) {
    return null;
  } finally {
    reader.cancel().catch(function() {});
  }
}

// Undoes the rows' filters of `raw` (each row its filter byte, then `width` x
// `channels` bytes) into RGBA, 4 bytes a pixel; false on an unknown filter.
function jogoUnfilter(raw, width, height, channels, rgba) {
  var stride = width * channels;
  var prior = new Uint8Array(stride); // the row above the first is zeros
  var row = new Uint8Array(stride);
  for (var y = 0; y < height; y++) {
    var at = y * (stride + 1);
    var filter = raw[at];
    var line = raw.subarray(at + 1, at + 1 + stride);
    var x;
    switch (filter) {
    case 0: // none
      row.set(line);
      break;
    case 1: // sub
      for (x = 0; x < channels; x++) row[x] = line[x];
      for (x = channels; x < stride; x++) row[x] = (line[x] + row[x - channels]) & 255;
      break;
    case 2: // up
      for (x = 0; x < stride; x++) row[x] = (line[x] + prior[x]) & 255;
      break;
    case 3: // average
      for (x = 0; x < channels; x++) row[x] = (line[x] + (prior[x] >> 1)) & 255;
      for (x = channels; x < stride; x++) {
        row[x] = (line[x] + ((row[x - channels] + prior[x]) >> 1)) & 255;
      }
      break;
    case 4: // Paeth
      for (x = 0; x < channels; x++) row[x] = (line[x] + prior[x]) & 255;
      for (x = channels; x < stride; x++) {
        var a = row[x - channels];
        var b = prior[x];
        var c = prior[x - channels];
        var pa = Math.abs(b - c);
        var pb = Math.abs(a - c);
        var pc = Math.abs(a + b - c - c);
        row[x] = (line[x] + (pa <= pb && pa <= pc ? a : pb <= pc ? b : c)) & 255;
      }
      break;
    default:
      return false;
    }
    var o = y * width * 4;
    if (channels === 4) {
      rgba.set(row, o);
    } else {
      for (x = 0; x < stride; x += 3, o += 4) {
        rgba[o] = row[x];
        rgba[o + 1] = row[x + 1];
        rgba[o + 2] = row[x + 2];
        rgba[o + 3] = 255;
      }
    }
    var swap = prior;
    prior = row;
    row = swap;
  }
  return true;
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
  var raw = await jogoInflate(layout, height * (1 + width * channels));
  if (raw === null) {
    return null;
  }
  var pixels = new Uint8Array(width * height * 4);
  if (!jogoUnfilter(raw, width, height, channels, pixels)) {
    return null;
  }
  return { width: width, height: height, pixels: pixels.buffer };
}

if (typeof module === 'object' && module.exports) {
  module.exports = { jogoReadPng: jogoReadPng };
}
