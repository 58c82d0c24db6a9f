// The image decoder worker's side of its messages (appended to
// jogo-decoder.js, which the page starts as a Web Worker). Each message is the
// bytes of one image file (an ArrayBuffer); each gets one answer, in the order
// they came: {width, height, pixels}, the pixels RGBA in an ArrayBuffer handed
// over (transferred, not copied), or {failed: true} when it cannot be decoded
// here (then the game decodes it itself, with the same decoder).
var jogoWaiting = [];
var jogoState = 'starting'; // then 'ready', or 'broken' when the module would not start

function jogoAnswer(bytes) {
  var file = 0;
  var size2 = 0;
  var pixels = 0;
  try {
    if (jogoState !== 'ready') {
      postMessage({ failed: true });
      return;
    }
    file = _malloc(Math.max(1, bytes.byteLength));
    size2 = _malloc(8);
    HEAPU8.set(new Uint8Array(bytes), file);
    pixels = _jogo_decode(file, bytes.byteLength, size2);
    if (!pixels) {
      postMessage({ failed: true });
      return;
    }
    var width = HEAP32[size2 >> 2];
    var height = HEAP32[(size2 >> 2) + 1];
    var rgba = HEAPU8.slice(pixels, pixels + width * height * 4).buffer;
    postMessage({ width: width, height: height, pixels: rgba }, [rgba]);
  } catch (e) {
    postMessage({ failed: true });
  } finally {
    if (pixels) _stbi_image_free(pixels);
    if (size2) _free(size2);
    if (file) _free(file);
  }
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
