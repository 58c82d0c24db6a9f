// The images the data files name: the fuzzed bytes are data/img.png, used
// once as the ship's only frame (the player file's frame table loads it; it
// is tested for collisions against frames of every layout, overlapping its
// last row and column, and drawn at the window's edges) and once as the
// stage's background (scrolled to the end and drawn every tick); and once
// more, as data/img.tga, straight through the loader. The game's loader must
// do with the bytes what SDL_image would: refuse them, or decode the same
// picture.

#include "fuzz_support.h"
#include "imagefile.h"
#include "imageformats.h"
#include "pc.h"
#include "png.h"
#include "sdlformat.h"
#include "stage.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <stdexcept>
#include <vector>

namespace {

uint32_t get32(const uint8_t* p) {
    return (uint32_t{p[0]} << 24) | (uint32_t{p[1]} << 16) | (uint32_t{p[2]} << 8) | p[3];
}

// Gives every whole chunk of a PNG its right checksum again, so that a
// mutated header or palette reaches the decoder instead of failing the check.
void fixPngChecksums(uint8_t* data, size_t size) {
    static const uint8_t signature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
    if (size < 8 || std::memcmp(data, signature, 8) != 0) {
        return;
    }
    size_t pos = 8;
    while (pos + 12 <= size) {
        const uint32_t length = get32(data + pos);
        if (length > size - pos - 12) {
            return;
        }
        const uint32_t crc = pngCrc(data + pos + 4, 4 + length);
        uint8_t* out = data + pos + 8 + length;
        for (int i = 0; i < 4; ++i) {
            out[i] = static_cast<uint8_t>(crc >> (24 - 8 * i));
        }
        pos += 12 + length;
    }
}

// A few compressed bytes can decode to tens of millions of pixels. The
// decoder has run by then; the collision sweeps below (the frame against
// itself among them) would take seconds of sanitized work for such a frame
// and say nothing new, so they are for frames up to 4 megapixels.
constexpr long long kLargestSweptFrame = 4LL << 20;

bool sweepable(const GenericSurface* frame) {
    return static_cast<long long>(frame->w) * frame->h <= kLargestSweptFrame;
}

void asFrame() {
    PC pc("data/pc_img.txt");
    pc.setState(MainSprite);
    GenericSurface* frame = pc.getSurface();
    const int w = frame->w;
    const int h = frame->h;
    if (!sweepable(frame)) {
        return;
    }
    collideEverywhere(frame, 0, 0);
    collideEverywhere(frame, 795, 597);
    collideEverywhere(frame, -w + 1, -h + 1);

    UI& ui = fuzzScreen();
    std::vector<PC*> players{&pc};
    const float places[][2] = {
        {0.0f, 0.0f},          {static_cast<float>(800 - w), static_cast<float>(600 - h)},
        {799.0f, 599.0f},      {static_cast<float>(1 - w), static_cast<float>(1 - h)},
        {-32768.0f, 32767.0f},
    };
    for (const auto& p : places) {
        pc.setCoordX(p[0]);
        pc.setCoordY(p[1]);
        ui.drawPC(&players);
    }
    // The ship's own moves hold it inside the window from the frame's size.
    pc.setVelocity(0.4f, -0.25f);
    for (int t = 16; t < 200; t += 16) {
        pc.updatePosition(t);
        ui.drawPC(&players);
    }
}

void asBackground() {
    Stage stage("data/fase_img.txt");
    UI& ui = fuzzScreen();
    for (int t : {0, 1, 20, 1000, 20000, 60000, 700000, 2000000000}) {
        stage.calcCurrentSurface(t);
        ui.drawBackground(&stage);
    }
    ui.flip();
}

// A TGA has no signature: SDL_image takes a file for one by its name alone,
// whatever it holds. The same bytes, called data/img.tga, as a frame.
void asTga() {
    GenericSurface* frame = LoadImage("data/img.tga");
    if (frame == nullptr) {
        return;
    }
    if (sweepable(frame)) {
        collideEverywhere(frame, 0, 0);
        collideEverywhere(frame, 795, 597);
    }
    FreeSurface(frame);
}

// The loader walks a file by the format its first bytes name, then lets
// SDL_image decode it: whatever SDL_image would decode the bytes as, the
// format table must name too, or the walk that guards its decoder would not
// run. SDL_image's probes may guess a format from a header cut short (three
// bytes `00 00 01` read as an icon), and then refuse the file as the game
// does: where the probes and the table disagree, what counts is what each
// side does with the bytes. Both refuse, or both decode the same picture;
// anything else is a difference a player would see.
void loaderAgreesWithSdlImage(const uint8_t* data, size_t size) {
    const std::string bytes(reinterpret_cast<const char*>(data), size);
    const std::optional<eImageFormat> sdl = formatSdlImagePicks(bytes, "png");
    const ImageFormat* ours = identifyImage("png", data, size);
    if (!sdl || (ours != nullptr && ours->format == *sdl)) {
        return;
    }
    GenericSurface* loaded = LoadImage("data/img.png");
    const std::string difference = sameOutcomeAsSdlImage(bytes, "png", loaded);
    if (loaded != nullptr) {
        FreeSurface(loaded);
    }
    if (!difference.empty()) {
        std::fprintf(stderr, "SDL_image's probes say format %d, the table says %s: %s\n",
                     static_cast<int>(*sdl), ours != nullptr ? ours->name : "none",
                     difference.c_str());
        std::abort();
    }
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    fuzzSetUp();
    writeText("data/pc_img.txt", "1\ndata/img.png 2 50\n");
    writeText("data/fase_img.txt", "data/img.png 1\ndata/npc.txt 500 0 0\n");
    return 0;
}

extern "C" size_t LLVMFuzzerMutate(uint8_t* data, size_t size, size_t maxSize);

// libFuzzer's own mutations, then, three times in four, the checksums fixed:
// the fourth keeps exercising the checksum check itself.
extern "C" size_t LLVMFuzzerCustomMutator(uint8_t* data, size_t size, size_t maxSize,
                                          unsigned int seed) {
    size = LLVMFuzzerMutate(data, size, maxSize);
    if (seed % 4 != 0) {
        fixPngChecksums(data, size);
    }
    return size;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    writeInput("data/img.png", data, size);
    writeInput("data/img.tga", data, size);
    loaderAgreesWithSdlImage(data, size);
    asTga();
    try {
        asFrame();
    } catch (const FatalExit&) {
        // "SpriteBase:: Error getting sprite..." and exit(1)
    }
    try {
        asBackground();
    } catch (const FatalExit&) {
        // "Stage:: error loading background: ..." and the controller's exit(1)
    }
    return 0;
}
