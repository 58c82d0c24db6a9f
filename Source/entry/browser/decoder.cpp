// The image decoder worker's module: stb_image, from the same header as the
// library the game itself decodes with (-sSTB_IMAGE, library_images.js), so a
// picture decoded here has exactly the pixels of one decoded in the game.
// Only the readers of the formats a large background comes in
// (workerformats.h). decoder_worker.js calls it.
#include "browser/workerformats.h"

#define STB_IMAGE_IMPLEMENTATION
#define STBI_NO_STDIO
#include <stb_image.h>

#include <cstdint>

// Decodes the file in `data` (`size` bytes) into RGBA, 4 bytes a pixel, rows
// top to bottom, freed with stbi_image_free; its width and height go into
// widthHeight[0] and [1]. Null when stb_image cannot read it.
extern "C" uint8_t* jogo_decode(const uint8_t* data, int size, int* widthHeight) {
    int components = 0;
    return stbi_load_from_memory(data, size, &widthHeight[0], &widthHeight[1], &components, 4);
}
