#ifndef JOGO_CHECKS_H
#define JOGO_CHECKS_H

// Walks of an image file's structure, done on the whole file in memory before
// SDL_image decodes it, for the formats whose decoders do not check what they
// read. Each answers whether the decoder would find every part it reads
// inside the file; none decodes a pixel. One file each, over one ByteCursor
// (cursor.h); the format table (imageformats.cpp) says which runs when.

#include <cstddef>
#include <cstdint>

// The PNG signature, then whole chunks (length, type, data, checksum) up to
// and including IEND. SDL_image never tells libpng that the file has ended:
// libpng would see stale bytes past the end, and may loop on them for ever.
bool pngIsWhole(const uint8_t* data, size_t size);

// The GIF's header, colour tables and blocks, up to the end of the first
// image's data. SDL_image's GIF decoder skips an extension's sub-blocks until
// it reads an empty one, and a file that ends first keeps it reading for
// ever; an image without data would have it decode garbage until the image
// is full. The first image must also be one SDL can make a surface for: the
// decoder writes into whatever it was given, null included; and its codes
// must fit the decoder's tables (a code size of at most 11).
bool gifIsWhole(const uint8_t* data, size_t size);

// The XPM's strings as SDL_image's decoder reads them: the header "w h
// colours chars-per-pixel", one string per colour, then per row the row's
// characters and the three that close its string. The decoder uses a row it
// could not read without looking: a file that ends early crashes it.
bool xpmIsWhole(const uint8_t* data, size_t size);

// A WebP's first chunk gives the size SDL_image allocates and reads whole:
// it must not be more than the file holds (a negative size is a huge one).
bool webpIsWhole(const uint8_t* data, size_t size);

// A PCX's header: a positive width and height, and for 8-bit planes rows
// long enough for every pixel (SDL_image copies a row's pixels out of the
// row it read without looking at its length).
bool pcxIsWhole(const uint8_t* data, size_t size);

// A GIMP picture's whole tree, as SDL_image's XCF decoder walks it: the
// canvas and its properties, every layer and channel, their hierarchies,
// levels and tiles. The decoder takes every size and offset on trust: each
// must stay inside the file, a level may not be larger than the canvas (its
// tiles are written into a canvas-sized surface), a tile must hold the
// pixels read from it and its run-length coding must not run past them, and
// a palette picture's pixels must name colours of its palette.
bool xcfIsWhole(const uint8_t* data, size_t size);

// A TGA's pixels: as many as its header declares, whole (raw, or in
// run-length packets). SDL_image's TGA decoder never looks at what its reads
// got: a 44-byte file declaring 2049 x 12576 pixels would load as a 100 MB
// image of whatever its buffers held.
bool tgaIsWhole(const uint8_t* data, size_t size);

// An ASCII PNM (P1, P2, P3): a number for every sample its header declares.
// SDL_image's reader takes the end of the file for zeros, so a few bytes
// declaring a huge image would be decoded for seconds.
bool pnmIsWhole(const uint8_t* data, size_t size);

// An ILBM/PBM picture's chunks, from the form's header to BODY, each whole
// inside the file. SDL_image's LBM decoder moves from chunk to chunk by the
// sizes they give: a size that wraps round sends it back to a chunk it has
// read, for ever (an image fuzzer finding). Nor a 24-plane ILBM that is not
// hold-and-modify with a colour map before its BODY: the decoder writes the
// map into the palette such a picture does not have, and crashes (another).
bool lbmIsWhole(const uint8_t* data, size_t size);

// True when SDL can make a surface of w x h pixels of `bits` bits with its
// pixel memory: decoders that write into whatever surface they were given
// (null, or one without pixels) need it first.
bool sdlMakesPixelsFor(long long w, long long h, int bits = 8);

#endif
