// The image decoder worker's module: stb_image, from the same header as the
// library the game itself decodes with (-sSTB_IMAGE, library_images.js), so a
// picture decoded here has exactly the pixels of one decoded in the game.
// Only its PNG and JPEG readers, the formats of a large background, to keep
// the download small: the game decodes anything else itself.
// decoder_worker.js calls it.
#define STB_IMAGE_IMPLEMENTATION
#define STBI_NO_STDIO
#define STBI_ONLY_PNG
#define STBI_ONLY_JPEG
#include <stb_image.h>

#include <cstdint>

// Decodes the file in `data` (`size` bytes) into RGBA, 4 bytes a pixel, rows
// top to bottom, freed with stbi_image_free; its width and height go into
// widthHeight[0] and [1]. Null when stb_image cannot read it.
extern "C" uint8_t* jogo_decode(const uint8_t* data, int size, int* widthHeight) {
    int components = 0;
    return stbi_load_from_memory(data, size, &widthHeight[0], &widthHeight[1], &components, 4);
}
