// The image decoder worker's side of its messages (appended to
// jogo-decoder.js, which the page starts as a Web Worker, after
// pngreader.js). The game's messages are the bytes of one image file each (an
// ArrayBuffer), and each gets one answer, in the order they came: {width,
// height, pixels}, the pixels RGBA in an ArrayBuffer handed over (transferred,
// not copied), or {failed: true} when it cannot be decoded here (then the game
// decodes it itself, with the same decoder). The page's messages get no
// answer: {ahead: ArrayBuffer}, a file to decode at once, before the game asks
// for it (one at a time; known again by its bytes), and {forget: true}, when
// the game will ask for no more of it.
var jogoStarted = new Promise(function(resolve) {
  Module['onRuntimeInitialized'] = function() { resolve(true); };
  Module['onAbort'] = function() { resolve(false); }; // the module would not start
});
var jogoAnswered = Promise.resolve(); // the last answer given
var jogoAhead = null; // {bytes, decoded}: the page's file, and its decode under way

function jogoDecodeHere(bytes) {
  var file = 0;
  var size2 = 0;
  var pixels = 0;
  try {
    file = _malloc(Math.max(1, bytes.byteLength));
    size2 = _malloc(8);
    HEAPU8.set(new Uint8Array(bytes), file);
    pixels = _jogo_decode(file, bytes.byteLength, size2);
    if (!pixels) {
      return null;
    }
    var width = HEAP32[size2 >> 2];
    var height = HEAP32[(size2 >> 2) + 1];
    return { width: width, height: height,
             pixels: HEAPU8.slice(pixels, pixels + width * height * 4).buffer };
  } finally {
    if (pixels) _stbi_image_free(pixels);
    if (size2) _free(size2);
    if (file) _free(file);
  }
}

// The quick reader first (pngreader.js), stb_image for what it leaves; null
// when neither can.
async function jogoDecode(bytes) {
  try {
    var image = await jogoReadPng(new Uint8Array(bytes));
    if (image === null && (await jogoStarted)) {
      image = jogoDecodeHere(bytes);
    }
    return image;
  } catch (e) {
    return null;
  }
}

function jogoSameBytes(a, b) {
  if (a.byteLength !== b.byteLength) {
    return false;
  }
  var words = a.byteLength >> 2;
  var x = new Int32Array(a, 0, words);
  var y = new Int32Array(b, 0, words);
  for (var i = 0; i < words; i++) {
    if (x[i] !== y[i]) {
      return false;
    }
  }
  var tailX = new Uint8Array(a, words << 2);
  var tailY = new Uint8Array(b, words << 2);
  return tailX.every(function(v, k) { return v === tailY[k]; });
}

// The game's file: the decode begun ahead when it is that file (and read),
// else one of its own. The answers go in the order the files came.
function jogoAnswer(bytes) {
  var decoded;
  if (jogoAhead !== null && jogoSameBytes(jogoAhead.bytes, bytes)) {
    decoded = jogoAhead.decoded.then(function(image) { return image || jogoDecode(bytes); });
    jogoAhead = null;
  } else {
    decoded = jogoDecode(bytes);
  }
  jogoAnswered = jogoAnswered.then(function() { return decoded; }).then(function(image) {
    if (image === null) {
      postMessage({ failed: true });
    } else {
      postMessage(image, [image.pixels]);
    }
  });
}

self.onmessage = function(event) {
  var message = event.data;
  if (message instanceof ArrayBuffer) {
    jogoAnswer(message);
  } else if (message && message.ahead instanceof ArrayBuffer) {
    // The quick reader only: the page's file has not been through the
    // game's checks yet (a header declaring far more than its data holds is
    // refused before any decode), and stb_image would size its memory, which
    // never shrinks, by the header.
    var ahead = new Uint8Array(message.ahead);
    jogoAhead = { bytes: message.ahead,
                  decoded: jogoReadPng(ahead).catch(function() { return null; }) };
  } else if (message && message.forget) {
    jogoAhead = null;
  }
};
