// The browser build's IMG_Load_RW, in place of the one of emscripten's SDL
// layer (library_sdl.js). Same results: a 32-bit RGBA surface (alpha in the
// top byte) with its pixels filled, decoded in wasm by stb_image; or 0. It is
// faster where the game spends its loading time:
// - the decoder gives RGBA straight away and the pixels go to the surface's
//   memory and to its canvas once, with no read-back from the canvas (SDL's
//   layer reads every image back twice; the pixels are exact, not passed
//   through the canvas's premultiplied alpha);
// - every enemy loads its own frames, so the same small image comes many
//   times: a file already decoded is not decoded again.
mergeInto(LibraryManager.library, {
  $JogoImages: {
    // Decoded images of at most this many pixels are kept: sprites, not the
    // background, which is loaded once.
    keepPixels: 256 * 256,
    kept: {}, // file length -> [{bytes, width, height, rgba}]

    find: function(bytes) {
      var same = JogoImages.kept[bytes.length] || [];
      for (var i = 0; i < same.length; i++) {
        var candidate = same[i].bytes;
        var k = 0;
        while (k < bytes.length && candidate[k] === bytes[k]) k++;
        if (k === bytes.length) return same[i];
      }
      return null;
    },

    paint: function(ctx, image) {
      var data = ctx.createImageData(image.width, image.height);
      data.data.set(image.rgba);
      ctx.putImageData(data, 0, 0);
    },

    // The file in `bytes` (a copy, not a view of the wasm memory, which any
    // allocation may move) as {width, height, rgba}, or null when stb_image
    // cannot decode it.
    decode: function(bytes) {
      var known = JogoImages.find(bytes);
      if (known) return known;
      var source = _malloc(bytes.length);
      var out = _malloc(12); // width, height, components in the file
      var pixels = 0;
      try {
        HEAPU8.set(bytes, source);
        pixels = Module['_stbi_load_from_memory'](source, bytes.length, out, out + 4, out + 8, 4);
        if (!pixels) return null;
        var width = HEAP32[out >> 2];
        var height = HEAP32[(out + 4) >> 2];
        var image = {
          bytes: bytes,
          width: width,
          height: height,
          rgba: HEAPU8.slice(pixels, pixels + width * height * 4)
        };
        if (width * height <= JogoImages.keepPixels) {
          // Kept with a canvas of its own: later copies are drawn from it.
          image.canvas = document.createElement('canvas');
          image.canvas.width = width;
          image.canvas.height = height;
          JogoImages.paint(image.canvas.getContext('2d'), image);
          var same = JogoImages.kept[bytes.length] || [];
          same.push(image);
          JogoImages.kept[bytes.length] = same;
        }
        return image;
      } finally {
        if (pixels) Module['_stbi_image_free'](pixels);
        _free(out);
        _free(source);
      }
    }
  },

  IMG_Load_RW__deps: ['$SDL', '$JogoImages', '$FS', '$PATH_FS', 'SDL_FreeRW', 'malloc', 'free'],
  IMG_Load_RW__proxy: 'sync',
  IMG_Load_RW__sig: 'iii',
  IMG_Load_RW: function(rwopsID, freeSrc) {
    var rwops = SDL.rwops[rwopsID];
    try {
      if (!rwops) return 0;
      var bytes;
      if (rwops.bytes !== undefined) {
        bytes = HEAPU8.slice(rwops.bytes, rwops.bytes + rwops.count);
      } else {
        try {
          bytes = FS.readFile(PATH_FS.resolve(rwops.filename));
        } catch (e) {
          return 0;
        }
      }
      var image = JogoImages.decode(bytes);
      if (!image) return 0;
      var surf = SDL.makeSurface(image.width, image.height, 0, false, 'load');
      var surfData = SDL.surfaces[surf];
      // The game's copy of the pixels, then the canvas that blits draw from.
      HEAPU8.set(image.rgba, surfData.buffer);
      if (image.canvas) {
        surfData.ctx.drawImage(image.canvas, 0, 0);
      } else {
        JogoImages.paint(surfData.ctx, image);
      }
      return surf;
    } finally {
      if (rwops && freeSrc) _SDL_FreeRW(rwopsID);
    }
  }
});
