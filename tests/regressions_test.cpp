// Files the fuzzers found to break the game, each kept as the smallest input
// that showed the fault. Every case runs in a child ended after 10 s of its
// own processor time (or when it blocks), so a hang comes back as a failed
// case instead of a stuck test.

#include "child.h"
#include "gamedata.h"
#include "gamelines.h"
#include "png.h"
#include "scratch.h"
#include "spritebase.h"
#include "stage.h"

#include <SDL.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <csignal>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <stdexcept>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

ChildResult runLimited(const std::function<void()>& body) {
    return runChild([&] {
        limitChildTime(10);
        body();
    });
}

std::string describe(const ChildResult& r) {
    return r.exited ? "exit status " + std::to_string(r.status)
                    : "killed by signal " + std::to_string(r.status) +
                          (r.status == SIGXCPU   ? " (out of processor time)"
                           : r.status == SIGALRM ? " (blocked)"
                                                 : "");
}

// At most the first 300 characters, and the length when there is more: a
// decoder that loops may write megabytes of warnings.
std::string head(const std::string& text) {
    if (text.size() <= 300) {
        return text;
    }
    return text.substr(0, 300) + "... (" + std::to_string(text.size()) + " bytes)";
}

struct CutFile {
    const char* name;
    std::string bytes;
};

// SDL_image picks its decoder from the file's first bytes, not its name, and
// its GIF and XPM decoders never return from a file that ends early: the GIF
// one reads past the end forever, the XPM one dies on a null pointer. The
// image fuzzer found the GIF; cutting every seed image short after it found
// the XPM.
const CutFile cutFiles[] = {
    // A comment extension that stops right after its label.
    {"GIF cut inside an extension", std::string("GIF89a\x01\x00\x01\x00\x00\x00\x00\x21\xfe", 15)},
    // The colours, then nothing: no pixel rows, no closing brace.
    {"XPM cut before its pixels", "/* XPM */\nstatic char *x[] = {\n\"2 2 2 1\",\n"
                                  "\"a c #FF0000\",\n\"b c None\",\n"},
};

TEST(Regression, ACutOffGifOrXpmFrameEndsTheGameWithItsLine) {
    ScratchDir dir;
    for (const CutFile& c : cutFiles) {
        SCOPED_TRACE(c.name);
        writeText("data/ship.png", c.bytes);
        const ChildResult r = runLimited([] {
            SpriteBase table;
            table.addSprite("data/ship.png", MainSprite, 100);
        });
        EXPECT_TRUE(r.exited && r.status == 1) << describe(r);
        EXPECT_EQ(head(r.out), "SpriteBase:: Error getting spritedata/ship.png\n");
        EXPECT_EQ(head(gameLines(r.err)), "") << "no sanitizer report";
    }
}

TEST(Regression, ACutOffGifOrXpmBackgroundFailsTheStage) {
    ScratchDir dir;
    writeStageFile("data/fase1.txt", "data/bg.png", {});
    for (const CutFile& c : cutFiles) {
        SCOPED_TRACE(c.name);
        writeText("data/bg.png", c.bytes);
        const ChildResult r = runLimited([] {
            try {
                Stage stage("data/fase1.txt");
            } catch (const std::exception&) {
                std::exit(3);
            }
        });
        EXPECT_TRUE(r.exited && r.status == 3) << "thrown; " << describe(r);
        EXPECT_EQ(head(gameLines(r.err)), "Stage:: error loading background: data/bg.png\n");
    }
}

// Files the image fuzzer found that SDL_image's decoders never return from,
// kept as they were found:
// - a GIF whose first code size is 51: the decoder sizes its tables by it,
//   writes past them and then never returns (only the stray bytes before its
//   image taken out);
// - a GIF whose graphic control extension's first block is empty: the
//   decoder reads that block whatever its length, then reads on for an empty
//   block past the end of the file, for ever;
// - an ILBM whose chunk sizes send the decoder back to a chunk it has already
//   read, for ever.
TEST(Regression, ImagesThatWouldNeverFinishDecodingEndTheGameWithTheirLine) {
    const struct {
        const char* fixture;
        const char* frame;
    } cases[] = {
        {"gif-code-size-51.gif", "data/ship.gif"},
        {"gif-control-block-empty.gif", "data/ship.png"},
        {"lbm-chunk-loops.lbm", "data/ship.lbm"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.fixture);
        ScratchDir dir;
        std::ifstream in(std::string(JOGO_TEST_FIXTURES_DIR "/") + c.fixture, std::ios::binary);
        writeText(c.frame, {std::istreambuf_iterator<char>(in), {}});
        const char* frame = c.frame;
        const ChildResult r = runLimited([frame] {
            SpriteBase table;
            table.addSprite(frame, MainSprite, 100);
        });
        EXPECT_TRUE(r.exited && r.status == 1) << describe(r);
        EXPECT_EQ(head(r.out), std::string("SpriteBase:: Error getting sprite") + frame + "\n");
    }
}

// An ILBM of 7 x 5 pixels with `planes` planes of zeros: its header, then
// the chunks in `before` (each "NAME" and its bytes) and BODY, then those
// in `after`. A PBM when `packed`.
std::string lbm(unsigned planes, const std::vector<std::pair<std::string, std::string>>& before,
                const std::vector<std::pair<std::string, std::string>>& after = {},
                bool packed = false) {
    const auto be = [](uint32_t v, int bytes) {
        std::string out;
        for (int i = bytes - 1; i >= 0; --i) {
            out += static_cast<char>((v >> (8 * i)) & 0xFF);
        }
        return out;
    };
    const auto chunk = [&be](const std::string& name, const std::string& bytes) {
        return name + be(static_cast<uint32_t>(bytes.size()), 4) + bytes +
               (bytes.size() % 2 == 1 ? std::string(1, '\0') : "");
    };
    const std::string header = be(7, 2) + be(5, 2) + be(0, 4) + static_cast<char>(planes) +
                               std::string(3, '\0') + be(0, 2) + "\x0a\x0b" + be(7, 2) + be(5, 2);
    std::string form = std::string(packed ? "PBM " : "ILBM") + chunk("BMHD", header);
    for (const auto& c : before) {
        form += chunk(c.first, c.second);
    }
    form += chunk("BODY", std::string((packed ? 16 : planes * 2) * 5, '\0'));
    for (const auto& c : after) {
        form += chunk(c.first, c.second);
    }
    return "FORM" + be(static_cast<uint32_t>(form.size()), 4) + form;
}

// The image fuzzer's 24-plane ILBM with a colour map: SDL_image makes a
// picture of 24 bits, which has no palette, and writes the colour map into
// it, which crashed the game. Such a file is refused with the frame's line;
// what is not quite it still loads.
TEST(Regression, A24PlaneIlbmWithAColourMapEndsTheGameWithItsLine) {
    const std::string map(12, '\x40');
    const std::string ham("\0\0\x08\0", 4);
    std::ifstream in(JOGO_TEST_FIXTURES_DIR "/lbm-24-planes-colour-map.lbm", std::ios::binary);
    const struct {
        const char* name;
        std::string file;
        bool loads;
    } cases[] = {
        {"as the fuzzer found it", {std::istreambuf_iterator<char>(in), {}}, false},
        {"24 planes, a colour map", lbm(24, {{"CMAP", map}}), false},
        {"24 planes, a colour map, then a view mode without HAM",
         lbm(24, {{"CMAP", map}, {"CAMG", std::string(4, '\0')}}), false},
        {"24 planes, no colour map", lbm(24, {}), true},
        {"24 planes, a colour map of less than a colour", lbm(24, {{"CMAP", "ab"}}), true},
        {"24 planes, the colour map after BODY", lbm(24, {}, {{"CMAP", map}}), true},
        {"24 planes, hold-and-modify, a colour map", lbm(24, {{"CAMG", ham}, {"CMAP", map}}), true},
        {"a packed bitmap saying 24 planes, a colour map", lbm(24, {{"CMAP", map}}, {}, true),
         true},
        {"8 planes, a colour map", lbm(8, {{"CMAP", map}}), true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ScratchDir dir;
        writeText("data/ship.lbm", c.file);
        const ChildResult r = runLimited([] {
            SpriteBase table;
            table.addSprite("data/ship.lbm", MainSprite, 100);
            std::exit(table.getSurface(MainSprite, 0) != nullptr ? 0 : 2);
        });
        EXPECT_TRUE(r.exited && r.status == (c.loads ? 0 : 1)) << describe(r);
        if (!c.loads) {
            EXPECT_EQ(head(r.out), "SpriteBase:: Error getting spritedata/ship.lbm\n");
        }
    }
}

// The image fuzzer's 44 bytes that, called .tga, declare 2049 x 12576
// pixels in run-length packets and hold a few: SDL_image's TGA decoder never
// looks at what its reads got and made a 100 MB image of its stale buffers,
// for seconds. Likewise an ASCII PNM declaring more samples than it holds.
TEST(Regression, ImagesHoldingFewerPixelsThanTheyDeclareEndTheGameWithTheirLine) {
    ScratchDir dir;
    std::ifstream in(JOGO_TEST_FIXTURES_DIR "/tga-declares-100mb.tga", std::ios::binary);
    writeText("data/ship.tga", {std::istreambuf_iterator<char>(in), {}});
    writeText("data/ship.pgm", "P2\n30000 30000\n255\n1 2 3\n");
    for (const char* frame : {"data/ship.tga", "data/ship.pgm"}) {
        SCOPED_TRACE(frame);
        const ChildResult r = runLimited([frame] {
            limitChildTime(1);
            SpriteBase table;
            table.addSprite(frame, MainSprite, 100);
        });
        EXPECT_TRUE(r.exited && r.status == 1) << describe(r);
        EXPECT_EQ(head(r.out), std::string("SpriteBase:: Error getting sprite") + frame + "\n");
    }
}

// Formats are told apart by their content, not their names, as SDL_image
// does: a BMP called .png loads as the BMP it is, and a PNG under any name
// but one ending in .tga (a TGA has no signature: the name is all there is).
TEST(Regression, AnImageLoadsByItsContentWhateverItsName) {
    ScratchDir dir;
    SDL_Surface* bmp = SDL_CreateRGBSurface(SDL_SWSURFACE, 4, 4, 24, 0xFF, 0xFF00, 0xFF0000, 0);
    ASSERT_NE(bmp, nullptr);
    ASSERT_EQ(SDL_SaveBMP(bmp, "data/ship.png"), 0);
    SDL_FreeSurface(bmp);
    writeFrame("data/ship.bmp", 3, 2);
    SpriteBase table;
    table.addSprite("data/ship.png", MainSprite, 100);
    table.addSprite("data/ship.bmp", MainSprite, 100);
    EXPECT_EQ(table.getSurface(MainSprite, 0)->w, 4);
    EXPECT_EQ(table.getSurface(MainSprite, 0)->format->BytesPerPixel, 3);
    EXPECT_EQ(table.getSurface(MainSprite, 1)->w, 3);

    writeFrame("data/ship.TGA", 3, 2);
    const ChildResult r = runLimited([] {
        SpriteBase tga;
        tga.addSprite("data/ship.TGA", MainSprite, 100);
    });
    EXPECT_TRUE(r.exited && r.status == 1) << describe(r);
    EXPECT_EQ(head(r.out), "SpriteBase:: Error getting spritedata/ship.TGA\n");
}

// An 8x8 palette PNG whose colour 0 is transparent: a tRNS chunk, as paint
// programs write indexed images with transparency.
std::vector<uint8_t> paletteWithTransparency() {
    PngImage image;
    image.width = 8;
    image.height = 8;
    image.colorType = 3;
    image.palette = {0, 0, 0, 255, 0, 0};
    image.trns = {0};
    image.rows.assign(64, 1);
    return encodePng(image);
}

// Where a chunk starts: its length field.
size_t chunkAt(const std::vector<uint8_t>& png, const char* type) {
    for (size_t i = 8; i + 8 <= png.size(); ++i) {
        if (std::equal(type, type + 4, png.begin() + static_cast<long>(i) + 4)) {
            return i;
        }
    }
    throw std::runtime_error("no such chunk");
}

// SDL_image feeds libpng from the file and never tells it that the file has
// ended: past the end libpng sees the last bytes it read again. A PNG cut in
// its tRNS chunk then reads that chunk's bad checksum over and over, forever
// (the image fuzzer found it by stretching the chunk's length). Cut anywhere
// else, libpng got garbage instead of a clean "the file ends here".
std::vector<CutFile> cutPngs() {
    const std::vector<uint8_t> whole = paletteWithTransparency();
    const size_t trns = chunkAt(whole, "tRNS");
    const size_t iend = chunkAt(whole, "IEND");
    auto text = [](const std::vector<uint8_t>& bytes) {
        return std::string(bytes.begin(), bytes.end());
    };
    std::vector<uint8_t> stretched = whole;
    stretched[trns + 2] = 0x08; // the one-byte tRNS now claims 2049 bytes
    return {
        {"cut inside tRNS", text({whole.begin(), whole.begin() + static_cast<long>(trns) + 9})},
        {"cut inside tRNS's checksum",
         text({whole.begin(), whole.begin() + static_cast<long>(trns) + 11})},
        {"tRNS longer than the file", text(stretched)},
        {"no IEND", text({whole.begin(), whole.begin() + static_cast<long>(iend)})},
    };
}

TEST(Regression, ACutOffPngFrameOrBackgroundEndsTheGameWithItsLine) {
    ScratchDir dir;
    writeStageFile("data/fase1.txt", "data/bg.png", {});
    for (const CutFile& c : cutPngs()) {
        SCOPED_TRACE(c.name);
        writeText("data/ship.png", c.bytes);
        writeText("data/bg.png", c.bytes);
        ChildResult r = runLimited([] {
            SpriteBase table;
            table.addSprite("data/ship.png", MainSprite, 100);
        });
        EXPECT_TRUE(r.exited && r.status == 1) << "frame: " << describe(r);
        EXPECT_EQ(head(r.out), "SpriteBase:: Error getting spritedata/ship.png\n");

        r = runLimited([] {
            try {
                Stage stage("data/fase1.txt");
            } catch (const std::exception&) {
                std::exit(3);
            }
        });
        EXPECT_TRUE(r.exited && r.status == 3) << "background: " << describe(r);
        EXPECT_EQ(head(gameLines(r.err)), "Stage:: error loading background: data/bg.png\n");
    }
    // The whole file loads, and so does one with bytes after its end.
    std::vector<uint8_t> whole = paletteWithTransparency();
    writeBytes("data/ship.png", whole);
    whole.insert(whole.end(), {'n', 'o', 't', 'e', '\n'});
    writeBytes("data/bg.png", whole);
    SpriteBase table;
    table.addSprite("data/ship.png", MainSprite, 100);
    table.addSprite("data/bg.png", MainSprite, 100);
    EXPECT_EQ(table.getSurface(MainSprite, 0)->w, 8);
    EXPECT_EQ(table.getSurface(MainSprite, 1)->w, 8);
}

} // namespace
