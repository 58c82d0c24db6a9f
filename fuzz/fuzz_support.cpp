#include "fuzz_support.h"

#include "SDL_collide.h"
#include "png.h"
#include "readwatch.h"

#include <SDL_image.h>

#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iostream>
#include <sys/stat.h>

namespace {

bool verbose = false;

bool exists(const char* path) {
    struct stat st;
    return stat(path, &st) == 0;
}

// An 8x8 frame, opaque inside a one-pixel transparent border.
uint32_t framedPixel(int x, int y) {
    const bool border = x == 0 || y == 0 || x == 7 || y == 7;
    return border ? 0x00FF0000u : 0xFF8000FFu;
}

PngImage paletteImage() {
    PngImage image;
    image.width = 8;
    image.height = 8;
    image.colorType = 3;
    image.palette = {0, 0, 0, 255, 0, 0, 0, 255, 0, 0, 0, 255};
    image.trns = {0}; // entry 0 transparent
    for (int y = 0; y < 8; ++y) {
        for (int x = 0; x < 8; ++x) {
            image.rows.push_back(static_cast<uint8_t>((x + y) % 3));
        }
    }
    return image;
}

PngImage rgbImage() {
    PngImage image;
    image.width = 5;
    image.height = 7;
    image.colorType = 2;
    for (int i = 0; i < 5 * 7; ++i) {
        image.rows.insert(image.rows.end(), {static_cast<uint8_t>(i * 7), 40, 200});
    }
    return image;
}

PngImage grey16Image() {
    PngImage image;
    image.width = 6;
    image.height = 4;
    image.colorType = 0;
    image.bitDepth = 16;
    for (int i = 0; i < 6 * 4; ++i) {
        image.rows.insert(image.rows.end(), {static_cast<uint8_t>(i * 10), 0x80});
    }
    return image;
}

void writeData() {
    writeBytes("data/bg.png", encodePng(rgbaImage(16, 640, [](int, int y) -> uint32_t {
                   return y < 320 ? 0x204060FFu : 0x604020FFu;
               })));
    writeBytes("data/frame.png", encodePng(rgbaImage(8, 8, framedPixel)));
    // Wider than the screen, with one pixel the screen shows through.
    writeBytes("data/wide_bg.png", encodePng(rgbaImage(801, 620, [](int x, int y) -> uint32_t {
                   return x == 800 && y == 0 ? 0x20406080u : 0x204060FFu;
               })));
    writeBytes("data/frame_pal.png", encodePng(paletteImage()));
    writeBytes("data/frame_rgb.png", encodePng(rgbImage()));
    writeBytes("data/frame_grey16.png", encodePng(grey16Image()));
    writeBytes("data/boom.png", encodePng(solidImage(10, 10, 0xFFFF0080u)));
    writeText("data/npc.txt", "straight none 0 none 1000 100 50\n"
                              "3\n"
                              "data/frame.png 2 100\n"
                              "data/boom.png 5 50\n"
                              "data/frame_pal.png 5 50\n");
    writeText("data/pc.txt", "3\n"
                             "data/frame.png 2 90\n"
                             "data/frame_rgb.png 2 90\n"
                             "data/boom.png 5 80\n");
    writeText("data/.fuzz-scratch", "written by a fuzz target; safe to delete\n");
}

volatile int sink;

// The targets' read watcher: a reader's fault line goes nowhere (unless
// verbose) and the target gets an exception instead of a dead process. Named
// files are used as the game uses them.
class FuzzWatcher : public ReadWatcher {
  public:
    void fault(std::ostream& stream, const std::string& line) override {
        if (verbose) {
            stream << line << std::endl;
        }
        throw FatalExit{};
    }
    void named(eNamedFile, const std::string&, int,
               const std::function<GenericSurface*()>& use) override {
        use();
    }
};

} // namespace

void fuzzSetUp() {
    if (exists("data") && !exists("data/.fuzz-scratch")) {
        std::fprintf(stderr, "fuzz: ./data exists and was not written by a fuzz target; "
                             "run me from an empty scratch directory (fuzz/run.sh does)\n");
        std::exit(2);
    }
    mkdir("data", 0755);
    writeData();
    static FuzzWatcher watcher; // for the whole run
    setReadWatcher(&watcher);

    verbose = std::getenv("JOGO_FUZZ_VERBOSE") != nullptr;
    if (!verbose) {
        // A stream without a buffer drops everything written to it; the
        // sanitizers and libFuzzer write to the file descriptors directly.
        std::cout.rdbuf(nullptr);
        std::cerr.rdbuf(nullptr);
    }
    setenv("SDL_VIDEODRIVER", "dummy", 1);
    try {
        fuzzScreen();
        referenceFrames();
    } catch (const FatalExit&) {
        std::fprintf(stderr, "fuzz: cannot open the game's window on the dummy driver\n");
        std::exit(2);
    }
}

UI& fuzzScreen() {
    static UI* ui = new UI(); // lives until the process ends, like the game's
    return *ui;
}

void writeInput(const std::string& path, const uint8_t* data, size_t size) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
}

bool namesStayInScratch(const uint8_t* data, size_t size) {
    for (size_t i = 0; i < size; ++i) {
        if (i + 1 < size && data[i] == '.' && data[i + 1] == '.') {
            return false;
        }
        if (data[i] != '/') {
            continue;
        }
        // A name starts after white space, and also right after the digits
        // of a number: ">> int" stops there and the rest is the next word.
        if (i == 0) {
            return false;
        }
        const unsigned char before = data[i - 1];
        if (std::isspace(before) || std::isdigit(before)) {
            return false;
        }
    }
    return true;
}

const std::vector<SDL_Surface*>& referenceFrames() {
    // Never destroyed: the frames stay reachable until the process ends, so
    // the leak check at exit does not count them.
    static const auto* frames = [] {
        auto* loaded = new std::vector<SDL_Surface*>;
        for (const char* name : {"data/frame.png", "data/frame_rgb.png", "data/frame_pal.png"}) {
            SDL_Surface* s = IMG_Load(name);
            if (s == nullptr) {
                std::fprintf(stderr, "fuzz: cannot load %s: %s\n", name, IMG_GetError());
                std::exit(2);
            }
            loaded->push_back(s);
        }
        return loaded;
    }();
    return *frames;
}

void collideEverywhere(SDL_Surface* frame, int x, int y) {
    const int w = frame->w;
    const int h = frame->h;
    int hits = 0;
    for (SDL_Surface* other : referenceFrames()) {
        const int ow = other->w;
        const int oh = other->h;
        const int places[][2] = {
            {x + w - 1, y + h - 1},                   // on the frame's last pixel
            {x - ow + 1, y - oh + 1},                 // its last pixel on the frame's first
            {x + w - 1, y},                           // along the frame's last column
            {x, y + h - 1},                           // along the frame's last row
            {x + w - ow, y + h - oh},                 // last rows and columns aligned
            {x, y},                                   // first ones aligned
            {x + w / 2 - ow / 2, y + h / 2 - oh / 2}, // centred
            {x + w, y},                               // just right of it
            {x, y + h},                               // just below it
        };
        for (const auto& p : places) {
            hits += SDL_CollidePixel(frame, x, y, other, p[0], p[1]);
            hits += SDL_CollidePixel(other, p[0], p[1], frame, x, y);
            hits += SDL_CollideBoundingBox(frame, x, y, other, p[0], p[1]);
            hits += SDL_CollideBoundingCircle(frame, x, y, other, p[0], p[1], 2);
        }
    }
    hits += SDL_CollidePixel(frame, x, y, frame, x, y);
    hits += SDL_CollidePixel(frame, x, y, frame, x + w - 1, y + h - 1);
    hits += SDL_CollidePixel(frame, x, y, frame, x + 1, y - 1);
    if (w > 0 && h > 0) {
        hits += SDL_CollideTransparentPixelTest(frame, 0, 0);
        hits += SDL_CollideTransparentPixelTest(frame, w - 1, h - 1);
        hits += SDL_CollideTransparentPixelTest(frame, w - 1, 0);
        hits += SDL_CollideTransparentPixelTest(frame, 0, h - 1);
    }
    sink = hits;
}

int fuzzTextFile(const uint8_t* data, size_t size, const char* path,
                 const std::function<void()>& play) {
    if (!namesStayInScratch(data, size)) {
        return -1;
    }
    writeInput(path, data, size);
    std::srand(1);
    try {
        play();
    } catch (const FatalExit&) {
        // a broken file, enemy file or frame: the game's exit(1) with its
        // line; for the stage, its line and the controller's exit(1)
    }
    return 0;
}
