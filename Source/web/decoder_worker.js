// The image decoder worker's side of its messages (appended to
// jogo-decoder.js, which the page starts as a Web Worker, after
// pngreader.js). Each message is the bytes of one image file (an
// ArrayBuffer); each gets one answer, in the order they came: {width, height,
// pixels}, the pixels RGBA in an ArrayBuffer handed over (transferred, not
// copied), or {failed: true} when it cannot be decoded here (then the game
// decodes it itself, with the same decoder).
var jogoWaiting = [];
var jogoState = 'starting'; // then 'ready', or 'broken' when the module would not start
var jogoAnswered = Promise.resolve(); // the last answer given

function jogoDecodeHere(bytes) {
  var file = 0;
  var size2 = 0;
  var pixels = 0;
  try {
    if (jogoState !== 'ready') {
      return null;
    }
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

// The quick reader first (pngreader.js), stb_image for what it leaves.
async function jogoDecode(bytes) {
  try {
    return (await jogoReadPng(new Uint8Array(bytes))) || jogoDecodeHere(bytes);
  } catch (e) {
    return null;
  }
}

function jogoAnswer(bytes) {
  var decoded = jogoDecode(bytes);
  jogoAnswered = jogoAnswered.then(function() { return decoded; }).then(function(image) {
    if (image === null) {
      postMessage({ failed: true });
    } else {
      postMessage(image, [image.pixels]);
    }
  });
}

function jogoSettle(state) {
  if (jogoState === 'starting') {
    jogoState = state;
  }
  jogoWaiting.splice(0).forEach(jogoAnswer);
}

Module['onRuntimeInitialized'] = function() { jogoSettle('ready'); };
Module['onAbort'] = function() { jogoSettle('broken'); };

self.onmessage = function(event) {
  if (jogoState === 'starting') {
    jogoWaiting.push(event.data);
  } else {
    jogoAnswer(event.data);
  }
};
