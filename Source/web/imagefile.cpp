// The browser build's LoadImage (the native one is Source/imagefile.cpp). The
// browser's SDL_image is a layer of emscripten's with one decoder, stb_image:
// it has no IMG_is* tests, no IMG_LoadTyped_RW, and its RWops is a handle, not
// a structure one can fill. So the same contract is kept another way: the file
// is read whole by the same reader, the same structure walks refuse what the
// native game refuses, and only the formats both SDL_image and stb_image read
// go to the decoder. Every image comes back as 32-bit RGBA (alpha in the top
// byte), colour keys as alpha 0.
#include "imagefile.h"

#include "datafile.h"
#include "imagecheck.h"

#include <SDL.h>
#include <SDL_image.h>

#include <algorithm>
#include <cctype>
#include <cstdint>
#include <cstring>

namespace {

bool startsWith(const std::string& bytes, const char* prefix, size_t length) {
    return bytes.size() >= length && std::memcmp(bytes.data(), prefix, length) == 0;
}

// A TGA has no signature: SDL_image knows it by its name alone.
bool isTgaName(const std::string& file) {
    const size_t dot = file.rfind('.');
    if (dot == std::string::npos) {
        return false;
    }
    std::string extension = file.substr(dot + 1);
    std::transform(extension.begin(), extension.end(), extension.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return extension == "tga";
}

// The file is one that both decoders read, and whole where the native game
// looks: PNG, GIF, JPEG, BMP, binary grey or colour PNM, and TGA by its name.
// Not the formats that only one of them reads (stb_image's PSD, HDR and PIC;
// SDL_image's ICO, CUR, LBM, PCX, TIF, XCF, XPM, XV, WEBP and text PNM).
bool decodable(const std::string& file, const std::string& bytes) {
    const uint8_t* data = reinterpret_cast<const uint8_t*>(bytes.data());
    if (startsWith(bytes, "\x89PNG", 4)) {
        return pngIsWhole(data, bytes.size());
    }
    if (startsWith(bytes, "GIF8", 4)) {
        return gifIsWhole(data, bytes.size());
    }
    if (startsWith(bytes, "\xFF\xD8\xFF", 3) || startsWith(bytes, "BM", 2)) {
        return true;
    }
    if (startsWith(bytes, "P5", 2) || startsWith(bytes, "P6", 2)) {
        return pnmIsWhole(data, bytes.size());
    }
    return isTgaName(file) && tgaIsWhole(data, bytes.size());
}

} // namespace

SDL_Surface* LoadImage(const std::string& file) {
    std::string bytes;
    if (!readDataFile(file, bytes) || !decodable(file, bytes)) {
        return nullptr;
    }
    // No null test on the handle: in the browser 0 is a valid one. The
    // decoder frees it (freesrc 1).
    return IMG_Load_RW(SDL_RWFromConstMem(bytes.data(), static_cast<int>(bytes.size())), 1);
}
