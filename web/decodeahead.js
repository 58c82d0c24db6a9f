// The stage's pictures decoded ahead of the game: its largest PNG handed to
// the image decoder worker (which index.html starts, decoderstart.js) as soon
// as the stage is here, and the small ones the game would decode itself
// (page.js hands them to library_images.js as Module.picturesAhead).
'use strict';

(function () {
  // The width x height of a PNG file from its header; 0 for any other file.
  function pngPixels(bytes) {
    const signature = [0x89, 0x50, 0x4e, 0x47, 0x0d, 0x0a, 0x1a, 0x0a];
    if (bytes.length < 24 || signature.some((b, i) => bytes[i] !== b)) {
      return 0;
    }
    const header = new DataView(bytes.buffer, bytes.byteOffset + 16, 8);
    return header.getUint32(0) * header.getUint32(4);
  }

  // The image decoder worker that index.html starts; null when it would not
  // start.
  function imageDecoder() {
    const worker = window.jogoImageDecoder;
    return worker && !worker.broken ? worker : null;
  }

  // The stage's largest PNG (its background, as a rule) goes to the image
  // decoder as soon as the stage is here, so that it decodes while the game
  // starts. The decoder knows it again by its bytes when the game hands it
  // over, and answers with what it has; it forgets it when told (forgetAhead:
  // the first frame shows, or the game stops) if the game never asked. Not
  // a picture over AHEAD_PIXELS: the game may never ask for it (a file its
  // stage does not name), and it would cost the decoder its memory, 4 bytes
  // a pixel; such a picture is decoded when the game asks, as any other.
  const AHEAD_PIXELS = 4096 * 4096;
  function decodeAhead(stage) {
    const worker = imageDecoder();
    let largest = null;
    for (const picture of pictures(stage, AHEAD_PIXELS)) {
      if (largest === null || picture.pixels > largest.pixels) {
        largest = picture;
      }
    }
    if (worker && largest) {
      const copy = largest.bytes.slice().buffer;
      worker.postMessage({ ahead: copy }, [copy]);
    }
  }

  // The stage's PNG pictures of at most `most` pixels by their headers, as
  // [{bytes, pixels}], in the stage's order.
  function pictures(stage, most) {
    const found = [];
    for (const bytes of Object.values(stage.files)) {
      const pixels = pngPixels(bytes);
      if (pixels > 0 && pixels <= most) {
        found.push({ bytes, pixels });
      }
    }
    return found;
  }
  function forgetAhead() {
    const worker = imageDecoder();
    if (worker) {
      worker.postMessage({ forget: true });
    }
  }

  Object.assign(self.jogoStages, { imageDecoder, decodeAhead, pictures, forgetAhead });
})();
