// The browser build's IMG_Load_RW, in place of the one of emscripten's SDL
// layer (library_sdl.js). Same results: a 32-bit RGBA surface (alpha in the
// top byte) with its pixels filled, decoded in wasm by stb_image; or 0. It is
// faster where the game spends its loading time: the decoder reads the file
// where it already is in the wasm memory and gives RGBA straight away, into
// what becomes the surface's memory; the pixels go to its canvas once, with no
// read-back from the canvas (SDL's layer reads every image back twice; the
// pixels are exact, not passed through the canvas's premultiplied alpha). Each
// distinct file is decoded once by the game's loader itself (imagefile.h).
//
// An image is painted into a canvas of its own only where a phone's browser
// would draw it: Safari on iPhones and iPads draws nothing into a canvas of
// more pixels than kPhoneCanvasPixels (imagedecode.h, which platform.cpp hands
// over as Module.largestCanvas), and the stage checker's worker has no page.
// A larger image (the tallest background the game reads is 800 x 33,367) is
// held as its pixels alone, in wasm memory as every image's are, and a blit
// from it puts the part that shows into a canvas of at most the screen's
// size, then draws that as SDL draws from an image's canvas: the same pixels
// on the screen, at the cost of its decoded bytes once rather than twice.
//
// Beside it, what the game waits on while it loads (through Asyncify, as
// ASYNCIFY_IMPORTS in Source/entry/browser/CMakeLists.txt lists): a turn of the page
// (letPageRun) and a decode in the page's worker (decodeInWorker). While it
// waits for the worker, the stage's small pictures are made into surfaces
// ahead, which IMG_Load_RW hands out when the game asks for one of them.
mergeInto(LibraryManager.library, {
  // Lets the page run its pending work (a paint, keys, the loading bar) and
  // resolves at once after. A message, not a timer: a page in a background
  // tab gets its timers slowed to one a second, and would load for minutes.
  $jogoPageRuns: function() {
    return new Promise(function(resolve) {
      var channel = new MessageChannel();
      channel.port1.onmessage = function() { resolve(); };
      channel.port2.postMessage(0);
    });
  },

  // A function that lets the page run (jogoPageRuns) when `ms` of work have
  // passed since it last did, or at once when called with true.
  $jogoSlices__deps: ['$jogoPageRuns'],
  $jogoSlices: function(ms) {
    var ranAt = performance.now();
    return async function(now) {
      if (now || performance.now() - ranAt >= ms) {
        await jogoPageRuns();
        ranAt = performance.now();
      }
    };
  },

  // The game's wait for it (platform.cpp, loadingStep); and, when the page
  // holds the game at each step (Module.holdLoadingStep, a test's), for the
  // promise that hold gives, so that a test sees the page in every step.
  letPageRun__deps: ['$jogoPageRuns'],
  letPageRun__sig: 'v',
  letPageRun: function() {
    return Asyncify.handleAsync(async function() {
      await jogoPageRuns();
      var hold = Module['holdLoadingStep'];
      if (hold) await hold();
    });
  },

  // A new surface holding the pixels of `from` (its size, format and flags),
  // owned by the caller, that draws from the same canvas as `from`: no canvas
  // of its own to make, size and paint. Sound because the game only ever
  // draws from its images' canvases, never into them (it neither locks nor
  // blits into them). 0 when out of memory.
  copySurface__deps: ['$SDL', 'malloc', 'free'],
  copySurface__sig: 'ii',
  copySurface: function(from) {
    var source = SDL.surfaces[from];
    var surfaceSize = {{{ C_STRUCTS.SDL_Surface.__size__ }}};
    var formatSize = {{{ C_STRUCTS.SDL_PixelFormat.__size__ }}};
    var pixelsSize = source.width * source.height * 4;
    var surf = _malloc(surfaceSize);
    var format = _malloc(formatSize);
    var buffer = _malloc(pixelsSize);
    if (!surf || !format || !buffer) {
      _free(surf);
      _free(format);
      _free(buffer);
      return 0;
    }
    // After the mallocs: one of them may have grown the memory.
    HEAPU8.copyWithin(surf, from, from + surfaceSize);
    HEAPU8.copyWithin(format, source.pixelFormat, source.pixelFormat + formatSize);
    HEAPU8.copyWithin(buffer, source.buffer, source.buffer + pixelsSize);
    {{{ makeSetValue('surf', C_STRUCTS.SDL_Surface.format, 'format', 'void*') }}};
    {{{ makeSetValue('surf', C_STRUCTS.SDL_Surface.pixels, 'buffer', 'void*') }}};
    {{{ makeSetValue('surf', C_STRUCTS.SDL_Surface.refcount, '1', 'i32') }}};
    source.sharesCanvas = true;
    var flags = source.flags;
    SDL.surfaces[surf] = {
      width: source.width,
      height: source.height,
      canvas: source.canvas,
      ctx: source.ctx,
      surf: surf,
      buffer: buffer,
      pixelFormat: format,
      alpha: source.alpha,
      flags: flags,
      locked: 0,
      usePageCanvas: false,
      source: 'copy',
      sharesCanvas: true,
      isFlagSet: function(flag) {
        return flags & flag;
      }
    };
    return surf;
  },

  // Whether an image of `width` x `height` gets a canvas (above).
  $jogoCanvasFits: function(width, height) {
    return typeof document !== 'undefined' && width * height <= Module['largestCanvas'];
  },

  // A surface of `width` x `height` whose pixels are `pixels` (4 bytes a
  // pixel, from malloc: the surface takes them, and SDL frees them with it),
  // with no canvas: what SDL's makeSurface makes, its pixel format RGBA
  // unless masks are given. A blit draws from its memory (SDL_UpperBlit
  // below). 0 when out of memory.
  $jogoBareSurface__deps: ['$SDL', 'malloc', 'free'],
  $jogoBareSurface: function(width, height, pixels, rmask, gmask, bmask, amask) {
    var surfaceSize = {{{ C_STRUCTS.SDL_Surface.__size__ }}};
    var formatSize = {{{ C_STRUCTS.SDL_PixelFormat.__size__ }}};
    var surf = _malloc(surfaceSize);
    var format = _malloc(formatSize);
    if (!surf || !format) {
      _free(surf);
      _free(format);
      return 0;
    }
    HEAPU8.fill(0, surf, surf + surfaceSize);
    HEAPU8.fill(0, format, format + formatSize);
    {{{ makeSetValue('surf', C_STRUCTS.SDL_Surface.format, 'format', 'void*') }}};
    {{{ makeSetValue('surf', C_STRUCTS.SDL_Surface.w, 'width', 'i32') }}};
    {{{ makeSetValue('surf', C_STRUCTS.SDL_Surface.h, 'height', 'i32') }}};
    {{{ makeSetValue('surf', C_STRUCTS.SDL_Surface.pitch, 'width * 4', 'i32') }}};
    {{{ makeSetValue('surf', C_STRUCTS.SDL_Surface.pixels, 'pixels', 'void*') }}};
    {{{ makeSetValue('surf', C_STRUCTS.SDL_Surface.clip_rect+C_STRUCTS.SDL_Rect.w, 'width', 'i32') }}};
    {{{ makeSetValue('surf', C_STRUCTS.SDL_Surface.clip_rect+C_STRUCTS.SDL_Rect.h, 'height', 'i32') }}};
    {{{ makeSetValue('surf', C_STRUCTS.SDL_Surface.refcount, '1', 'i32') }}};
    {{{ makeSetValue('format', C_STRUCTS.SDL_PixelFormat.format, cDefine('SDL_PIXELFORMAT_RGBA8888'), 'i32') }}};
    {{{ makeSetValue('format', C_STRUCTS.SDL_PixelFormat.BitsPerPixel, '32', 'i8') }}};
    {{{ makeSetValue('format', C_STRUCTS.SDL_PixelFormat.BytesPerPixel, '4', 'i8') }}};
    {{{ makeSetValue('format', C_STRUCTS.SDL_PixelFormat.Rmask, 'rmask || 0x000000ff', 'i32') }}};
    {{{ makeSetValue('format', C_STRUCTS.SDL_PixelFormat.Gmask, 'gmask || 0x0000ff00', 'i32') }}};
    {{{ makeSetValue('format', C_STRUCTS.SDL_PixelFormat.Bmask, 'bmask || 0x00ff0000', 'i32') }}};
    {{{ makeSetValue('format', C_STRUCTS.SDL_PixelFormat.Amask, 'amask || 0xff000000', 'i32') }}};
    SDL.surfaces[surf] = {
      width: width,
      height: height,
      canvas: null,
      ctx: null,
      surf: surf,
      buffer: pixels,
      pixelFormat: format,
      alpha: 255,
      flags: 0,
      locked: 0,
      usePageCanvas: false,
      source: 'memory',
      isFlagSet: function(flag) {
        return 0;
      }
    };
    return surf;
  },

  // A new image of `width` x `height` for a decode to fill: a canvas of its
  // own where one fits (jogoCanvasFits), else its memory alone. 0 when out
  // of memory.
  $jogoNewImage__deps: ['$SDL', '$jogoCanvasFits', '$jogoBareSurface', 'malloc', 'free'],
  $jogoNewImage: function(width, height) {
    if (jogoCanvasFits(width, height)) {
      return SDL.makeSurface(width, height, 0, false, 'load');
    }
    var pixels = _malloc(width * height * 4);
    var surf = pixels ? jogoBareSurface(width, height, pixels) : 0;
    if (!surf) _free(pixels);
    return surf;
  },

  // SDL's, but a surface too large for a canvas (a probe of the loader's
  // checks: can SDL make this much room?) gets its memory alone.
  SDL_CreateRGBSurface__deps: ['$SDL', '$jogoCanvasFits', '$jogoBareSurface', 'malloc', 'free'],
  SDL_CreateRGBSurface__proxy: 'sync',
  SDL_CreateRGBSurface__sig: 'iiiiiiiii',
  SDL_CreateRGBSurface: function(flags, width, height, depth, rmask, gmask, bmask, amask) {
    if (jogoCanvasFits(width, height)) {
      return SDL.makeSurface(width, height, flags, false, 'CreateRGBSurface', rmask, gmask, bmask,
                             amask);
    }
    var pixels = width > 0 && height > 0 ? _malloc(width * height * 4) : 0;
    var surf = pixels ? jogoBareSurface(width, height, pixels, rmask, gmask, bmask, amask) : 0;
    if (!surf) _free(pixels);
    return surf;
  },

  // The canvas a blit from memory puts its pixels into, grown as needed: at
  // most the size of what a blit draws on (the screen).
  $jogoBlitCanvas: { canvas: null, ctx: null, rows: null },

  // SDL's blit, drawing as SDL's does (its source and destination rectangles,
  // the destination's clip, the surface alpha, drawImage's clipping to both
  // canvases); from an image held in memory alone, only the part that shows
  // passes through jogoBlitCanvas.
  SDL_UpperBlit__deps: ['$SDL', '$jogoBlitCanvas', 'SDL_LockSurface'],
  SDL_UpperBlit__proxy: 'sync',
  SDL_UpperBlit__sig: 'iiiii',
  SDL_UpperBlit: function(src, srcrect, dst, dstrect) {
    var from = SDL.surfaces[src];
    var to = SDL.surfaces[dst];
    if (from.canvas) {
      return SDL.blitSurface(src, srcrect, dst, dstrect, false);
    }
    var sr = srcrect ? SDL.loadRect(srcrect) : { x: 0, y: 0, w: from.width, h: from.height };
    var dr = dstrect ? SDL.loadRect(dstrect) : { x: 0, y: 0, w: from.width, h: from.height };
    if (to.clipRect) {
      dr = SDL.intersectionOfRects(to.clipRect, dr);
      sr.w = dr.w;
      sr.h = dr.h;
      if (dstrect) SDL.updateRect(dstrect, dr);
    }
    // The source rectangle's part inside the image and, placed at dr, inside
    // the destination's canvas: what drawImage would draw of it.
    var left = Math.max(sr.x, 0, sr.x - dr.x);
    var top = Math.max(sr.y, 0, sr.y - dr.y);
    var right = Math.min(sr.x + sr.w, from.width, sr.x - dr.x + to.width);
    var bottom = Math.min(sr.y + sr.h, from.height, sr.y - dr.y + to.height);
    if (right <= left || bottom <= top) return 0;
    var width = right - left;
    var height = bottom - top;
    var pixels;
    if (width === from.width) {
      pixels = new Uint8ClampedArray(HEAPU8.buffer, from.buffer + top * width * 4,
                                     width * height * 4);
    } else {
      if (!jogoBlitCanvas.rows || jogoBlitCanvas.rows.length < width * height * 4) {
        jogoBlitCanvas.rows = new Uint8ClampedArray(width * height * 4);
      }
      pixels = jogoBlitCanvas.rows.subarray(0, width * height * 4);
      for (var y = 0; y < height; y++) {
        var row = from.buffer + ((top + y) * from.width + left) * 4;
        pixels.set(HEAPU8.subarray(row, row + width * 4), y * width * 4);
      }
    }
    var canvas = jogoBlitCanvas.canvas;
    if (!canvas || canvas.width < width || canvas.height < height) {
      canvas = canvas || document.createElement('canvas');
      canvas.width = Math.max(canvas.width, width);
      canvas.height = Math.max(canvas.height, height);
      jogoBlitCanvas.canvas = canvas;
      jogoBlitCanvas.ctx = canvas.getContext('2d');
    }
    jogoBlitCanvas.ctx.putImageData(new ImageData(pixels, width, height), 0, 0);
    var oldAlpha = to.ctx.globalAlpha;
    to.ctx.globalAlpha = from.alpha / 255;
    to.ctx.drawImage(canvas, 0, 0, width, height, dr.x + left - sr.x, dr.y + top - sr.y, width,
                     height);
    to.ctx.globalAlpha = oldAlpha;
    if (dst != SDL.screen) {
      // As SDL's blit: the destination's memory follows its canvas.
      _SDL_LockSurface(dst);
      to.locked--;
    }
    return 0;
  },

  // SDL's, but a canvas that other surfaces may still draw from never goes
  // back to SDL's pool of canvases, where the next new surface would take it
  // and paint over it: it goes when the last surface holding it has.
  SDL_FreeSurface__deps: ['$SDL'],
  SDL_FreeSurface__proxy: 'sync',
  SDL_FreeSurface__sig: 'vi',
  SDL_FreeSurface: function(surf) {
    if (!surf) return;
    var info = SDL.surfaces[surf];
    var shared = info && info.sharesCanvas ? info.canvas : null;
    SDL.freeSurface(surf);
    var pool = SDL.canvasPool;
    if (shared && pool[pool.length - 1] === shared) pool.pop();
  },

  // A new surface of `width` x `height` whose pixels are `pixels` (RGBA, 4
  // bytes a pixel, from malloc: the surface takes them, and SDL frees them
  // with it), painted into the canvas that blits draw from; or, too large
  // for a canvas, drawn from its memory (jogoCanvasFits). 0 when out of
  // memory (the pixels freed).
  $jogoSurfaceOf__deps: ['$SDL', '$jogoCanvasFits', '$jogoBareSurface', 'free'],
  $jogoSurfaceOf: function(pixels, width, height) {
    if (!jogoCanvasFits(width, height)) {
      var bare = jogoBareSurface(width, height, pixels);
      if (!bare) _free(pixels);
      return bare;
    }
    var surf = SDL.makeSurface(width, height, 0, false, 'load');
    var surfData = SDL.surfaces[surf];
    _free(surfData.buffer);
    surfData.buffer = pixels;
    {{{ makeSetValue('surf', C_STRUCTS.SDL_Surface.pixels, 'pixels', 'void*') }}};
    // After the allocations: HEAPU8 stays put from here.
    var image = new ImageData(new Uint8ClampedArray(HEAPU8.buffer, pixels, width * height * 4),
                              width, height);
    surfData.ctx.putImageData(image, 0, 0);
    return surf;
  },

  // stb_image's decode of the `length` bytes at `at` in wasm memory, as a
  // new surface; 0 when it cannot decode them.
  $jogoDecodeHere__deps: ['$jogoSurfaceOf', 'malloc', 'free'],
  $jogoDecodeHere: function(at, length) {
    var out = _malloc(12); // width, height, components in the file
    var pixels = 0;
    try {
      pixels = Module['_stbi_load_from_memory'](at, length, out, out + 4, out + 8, 4);
      if (!pixels) return 0;
      var taken = pixels;
      pixels = 0;
      return jogoSurfaceOf(taken, HEAP32[out >> 2], HEAP32[(out + 4) >> 2]);
    } finally {
      if (pixels) Module['_stbi_image_free'](pixels);
      _free(out);
    }
  },

  // The pictures made ahead in the game's loading: `made`, the surfaces not
  // yet asked for ([{bytes, surf}], `bytes` the file's content as the page
  // has it); `tried`, the content of every picture made or tried; `pixels`,
  // their pixels, 4 M at most.
  $jogoAhead: { made: [], tried: [], pixels: 0 },

  // While the game waits for the worker (until `answered()`), the stage's
  // PNG pictures of at most `most` pixels, which the game would decode here
  // (Module.picturesAhead gives them), become surfaces, as IMG_Load_RW would
  // make them. The page runs between pictures once 10 ms of work have
  // passed, so that the answer is taken at once.
  $jogoMakeAhead__deps: ['$jogoAhead', '$jogoDecodeHere', '$jogoSlices', 'malloc', 'free'],
  $jogoMakeAhead: async function(answered, most) {
    var pictures = Module['picturesAhead'] ? Module['picturesAhead'](most) : [];
    var slice = jogoSlices(10);
    for (var i = 0; i < pictures.length && !answered(); i++) {
      var picture = pictures[i];
      if (jogoAhead.pixels + picture.pixels > (4 << 20) ||
          jogoAhead.tried.includes(picture.bytes)) {
        continue;
      }
      jogoAhead.tried.push(picture.bytes);
      jogoAhead.pixels += picture.pixels;
      var at = _malloc(Math.max(1, picture.bytes.length));
      if (!at) return;
      HEAPU8.set(picture.bytes, at);
      var surf = jogoDecodeHere(at, picture.bytes.length);
      _free(at);
      if (surf) jogoAhead.made.push({ bytes: picture.bytes, surf: surf });
      await slice();
    }
  },

  // The surface made ahead from exactly the `length` bytes at `at`, now the
  // caller's; 0 when there is none.
  $jogoTakeMadeAhead__deps: ['$jogoAhead'],
  $jogoTakeMadeAhead: function(at, length) {
    var made = jogoAhead.made;
    for (var i = 0; i < made.length; i++) {
      var bytes = made[i].bytes;
      if (bytes.length !== length) continue;
      var k = 0;
      while (k < length && bytes[k] === HEAPU8[at + k]) k++;
      if (k === length) return made.splice(i, 1)[0].surf;
    }
    return 0;
  },

  // The game's loading is over: what was made ahead and not asked for goes.
  jogoForgetMadeAhead__deps: ['$jogoAhead', 'SDL_FreeSurface'],
  jogoForgetMadeAhead__sig: 'v',
  jogoForgetMadeAhead: function() {
    while (jogoAhead.made.length > 0) {
      _SDL_FreeSurface(jogoAhead.made.pop().surf);
    }
    jogoAhead.tried = [];
    jogoAhead.pixels = 0;
  },

  IMG_Load_RW__deps: ['$SDL', '$FS', '$PATH_FS', 'SDL_FreeRW', 'malloc', 'free',
                      '$jogoDecodeHere', '$jogoTakeMadeAhead'],
  IMG_Load_RW__proxy: 'sync',
  IMG_Load_RW__sig: 'iii',
  IMG_Load_RW: function(rwopsID, freeSrc) {
    var rwops = SDL.rwops[rwopsID];
    var source = 0; // a copy of a file read from the file system
    try {
      if (!rwops) return 0;
      if (rwops.bytes !== undefined) {
        return jogoTakeMadeAhead(rwops.bytes, rwops.count) ||
               jogoDecodeHere(rwops.bytes, rwops.count);
      }
      var bytes;
      try {
        bytes = FS.readFile(PATH_FS.resolve(rwops.filename));
      } catch (e) {
        return 0;
      }
      source = _malloc(bytes.length);
      HEAPU8.set(bytes, source);
      return jogoDecodeHere(source, bytes.length);
    } finally {
      if (source) _free(source);
      if (rwops && freeSrc) _SDL_FreeRW(rwopsID);
    }
  },

  // The same surface as IMG_Load_RW's for a large image of the game's
  // loading, made while the page runs: the file's bytes go to the page's
  // decoder worker (Module.imageDecoder, jogo-decoder.js: the same stb_image),
  // whose RGBA pixels come back handed over, not copied; they are copied into
  // the surface's memory a megabyte at a time, then go to its canvas a strip
  // of rows at a time, the page running whenever about 30 ms of that work
  // have passed. 0 when there is no worker or it could not decode the file:
  // the caller then decodes it itself. The game waits for it through Asyncify
  // (ASYNCIFY_IMPORTS, Source/entry/browser/CMakeLists.txt), and meanwhile the stage's
  // pictures of at most `most` pixels are made ahead (jogoMakeAhead).
  decodeInWorker__deps: ['$SDL', 'malloc', '$jogoSlices', '$jogoMakeAhead', '$jogoNewImage'],
  decodeInWorker__sig: 'iiii',
  decodeInWorker: function(data, size, most) {
    return Asyncify.handleAsync(async function() {
      var worker = Module['imageDecoder'];
      if (!worker) return 0;
      try {
        var bytes = HEAPU8.slice(data, data + size).buffer;
        // The worker answers each file in turn; the game asks for one at a
        // time. A worker that breaks (its script would not load) answers no more.
        var answered = false;
        var answering = new Promise(function(resolve) {
          var done = function(event) {
            worker.removeEventListener('message', done);
            worker.removeEventListener('error', broken);
            answered = true;
            resolve(event.data);
          };
          var broken = function() {
            if (Module['imageDecoder'] === worker) Module['imageDecoder'] = null;
            done({ data: { failed: true } });
          };
          worker.addEventListener('message', done);
          worker.addEventListener('error', broken);
          worker.postMessage(bytes, [bytes]);
        });
        await jogoMakeAhead(function() { return answered; }, most);
        var answer = await answering;
        if (answer.failed) return 0;
        // The page runs whenever about 30 ms of work have passed since it
        // last did: copying into fresh memory and painting a tall canvas
        // take far longer than that on a loaded machine. (Not 10 ms as
        // between loading steps: each turn of the page may wait for its next
        // frame, and there are a few dozen here.)
        var slice = jogoSlices(30);
        var width = answer.width;
        var height = answer.height;
        var pixels = new Uint8ClampedArray(answer.pixels);
        var surf = jogoNewImage(width, height);
        if (!surf) return 0;
        var surfData = SDL.surfaces[surf];
        var chunk = 1 << 20;
        for (var at = 0; at < pixels.length; at += chunk) {
          HEAPU8.set(pixels.subarray(at, at + chunk), surfData.buffer + at);
          await slice();
        }
        // An image too large for a canvas is drawn from its memory.
        if (!surfData.canvas) return surf;
        // The canvas's first paint also makes its memory, whatever its
        // size: in a turn of its own, a row alone; then strips of 64 K pixels.
        await slice(true);
        var image = new ImageData(pixels, width, height);
        var rows = 1;
        for (var y = 0; y < height; y += rows) {
          rows = Math.min(y == 0 ? 1 : Math.max(1, Math.floor(65536 / width)), height - y);
          surfData.ctx.putImageData(image, 0, 0, 0, y, width, rows);
          await slice();
        }
        return surf;
      } catch (e) {
        return 0;
      }
    });
  }
});
