// Every image format SDL_image reads, as a modder may save it: the game's
// loader gives the very surface IMG_Load gives, the frames collide by the
// pixel rule, and the same files cut short or with hostile headers are
// refused (or load as IMG_Load would) within a second, never hanging or
// crashing the game.

#include "SDL_collide.h"
#include "child.h"
#include "control.h"
#include "cputime.h"
#include "datafile.h"
#include "gamedata.h"
#include "gamelines.h"
#include "imagefile.h"
#include "imageformats.h"
#include "png.h"
#include "scratch.h"
#include "sdlformat.h"
#include "surfaces.h"
#include "wrappers.h"

#include <SDL.h>
#include <SDL_image.h>
#include <gtest/gtest.h>
#if defined(__SANITIZE_ADDRESS__)
#include <sanitizer/lsan_interface.h>
#endif

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <sstream>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

// SDL_image's WebP, XCF and TIFF decoders lose some of their own buffers
// (the WebP one its copy of the file, on every load). Those are the
// library's, not the game's: allocations made while one of these lives are
// not counted as leaks.
struct LibraryLeaksIgnored {
#if defined(__SANITIZE_ADDRESS__)
    LibraryLeaksIgnored() {
        __lsan_disable();
    }
    ~LibraryLeaksIgnored() {
        __lsan_enable();
    }
#else
    // Nothing to ignore; a body keeps an unused-variable warning away.
    LibraryLeaksIgnored() {}
#endif
};

enum class Shape {
    eShaped, // pixel (0, 0) is transparent: an alpha channel or a colour key
    eWhole,  // every pixel is opaque
    eClear,  // no pixel is opaque (SDL_image flattens an XCF's layers onto alpha 0)
};

struct Sample {
    std::string file; // an absolute path
    Shape shape;
};

// One small image of every kind, written once for all the tests by the same
// script that makes the image fuzzer's seeds.
class Samples {
  public:
    Samples() {
        char folder[] = "/tmp/jogo-kinds-XXXXXX";
        if (mkdtemp(folder) == nullptr) {
            ADD_FAILURE() << "mkdtemp";
            return;
        }
        mFolder = folder;
        const std::string command = "python3 " JOGO_TEST_SUPPORT_DIR "/make_images.py " + mFolder;
        FILE* out = popen(command.c_str(), "r");
        if (out == nullptr) {
            ADD_FAILURE() << "cannot run " << command;
            return;
        }
        char name[256], shape[16];
        while (std::fscanf(out, "%255s %15s", name, shape) == 2) {
            const Shape s = std::strcmp(shape, "shaped") == 0  ? Shape::eShaped
                            : std::strcmp(shape, "clear") == 0 ? Shape::eClear
                                                               : Shape::eWhole;
            mAll.push_back({mFolder + "/" + name, s});
        }
        EXPECT_EQ(pclose(out), 0) << command;
    }
    ~Samples() { std::filesystem::remove_all(mFolder); }

    const std::vector<Sample>& all() const { return mAll; }
    std::string path(const std::string& name) const { return mFolder + "/" + name; }

  private:
    std::string mFolder;
    std::vector<Sample> mAll;
};

std::string readAll(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

void writeAll(const std::string& path, const std::string& bytes) {
    std::ofstream(path, std::ios::binary | std::ios::trunc) << bytes;
}

// Everything a surface is made of, field by field, for a readable failure.
std::string describe(const SDL_Surface* s) {
    std::ostringstream o;
    const SDL_PixelFormat* f = s->format;
    o << s->w << "x" << s->h << " pitch " << s->pitch << " flags " << std::hex << s->flags
      << " bpp " << std::dec << int{f->BitsPerPixel} << "/" << int{f->BytesPerPixel} << " masks "
      << std::hex << f->Rmask << " " << f->Gmask << " " << f->Bmask << " " << f->Amask << " key "
      << f->colorkey << " alpha " << std::dec << int{f->alpha} << " palette "
      << (f->palette != nullptr ? f->palette->ncolors : -1);
    return o.str();
}

// Colours and pixels too: the padding at the end of a row is not compared.
void expectSameSurface(const SDL_Surface* expected, const SDL_Surface* actual) {
    ASSERT_NE(actual, nullptr);
    ASSERT_EQ(describe(actual), describe(expected));
    const SDL_Palette* p = expected->format->palette;
    if (p != nullptr) {
        EXPECT_EQ(std::memcmp(p->colors, actual->format->palette->colors,
                              sizeof(SDL_Color) * static_cast<size_t>(p->ncolors)),
                  0)
            << "palette";
    }
    const size_t row = static_cast<size_t>(expected->w) * expected->format->BytesPerPixel;
    for (int y = 0; y < expected->h; ++y) {
        const auto* a = static_cast<const uint8_t*>(expected->pixels) + y * expected->pitch;
        const auto* b = static_cast<const uint8_t*>(actual->pixels) + y * actual->pitch;
        ASSERT_EQ(std::memcmp(a, b, row), 0) << "row " << y;
    }
}

class ImageFormats : public ::testing::Test {
  protected:
    static void SetUpTestSuite() { sSamples = new Samples; }
    static void TearDownTestSuite() {
        delete sSamples;
        sSamples = nullptr;
    }

    ScratchDir mDir;
    const std::vector<Sample>& mSamples = sSamples->all();
    static Samples* sSamples;
};

Samples* ImageFormats::sSamples = nullptr;

} // namespace

TEST_F(ImageFormats, EveryFormatLoadsAsTheSurfaceIMGLoadGives) {
    for (const Sample& s : mSamples) {
        SCOPED_TRACE(s.file);
        LibraryLeaksIgnored quiet;
        const SurfacePtr expected(IMG_Load(s.file.c_str()));
        ASSERT_NE(expected, nullptr) << IMG_GetError();
        const SurfacePtr actual(LoadImage(s.file));
        expectSameSurface(expected.get(), actual.get());
    }
}

// While a stage loads, each distinct file is decoded once and every load
// gets its own copy: the first and a later one are both the surface IMG_Load
// gives, and freeing one leaves the other whole.
TEST_F(ImageFormats, ADecodeKeptForAStageIsCopiedExactlyForEveryLoad) {
    for (const Sample& s : mSamples) {
        SCOPED_TRACE(s.file);
        LibraryLeaksIgnored quiet;
        const SurfacePtr expected(IMG_Load(s.file.c_str()));
        ASSERT_NE(expected, nullptr) << IMG_GetError();
        ImageLoadSession session;
        SurfacePtr first(LoadImage(s.file));
        const SurfacePtr again(LoadImage(s.file));
        ASSERT_NE(first, nullptr);
        ASSERT_NE(again, nullptr);
        EXPECT_NE(first->pixels, again->pixels) << "each load owns its pixels";
        expectSameSurface(expected.get(), first.get());
        first.reset();
        expectSameSurface(expected.get(), again.get());
    }
}

// The kept decodes are keyed by what the file holds: a file saved again
// between two loads gives the new picture; one that has become unreadable is
// refused each time and spoils no other file's load.
TEST_F(ImageFormats, AKeptDecodeIsNeverServedForChangedBytes) {
    ScratchDir dir;
    ImageLoadSession session;
    writeBytes("a.png", encodePng(solidImage(3, 2, 0xFF0000FF)));
    writeBytes("b.png", encodePng(solidImage(5, 5, 0x00FF00FF)));
    const SurfacePtr red(LoadImage("a.png"));
    writeBytes("a.png", encodePng(solidImage(4, 1, 0x0000FFFF)));
    const SurfacePtr blue(LoadImage("a.png"));
    ASSERT_NE(red, nullptr);
    ASSERT_NE(blue, nullptr);
    EXPECT_EQ(red->w, 3);
    EXPECT_EQ(blue->w, 4);
    EXPECT_EQ(blue->h, 1);
    const std::vector<uint8_t> whole = readBytes("a.png");
    writeBytes("a.png", std::vector<uint8_t>(whole.begin(), whole.begin() + 40));
    EXPECT_EQ(LoadImage("a.png"), nullptr);
    EXPECT_EQ(LoadImage("a.png"), nullptr) << "refused every time it is named";
    const SurfacePtr green(LoadImage("b.png"));
    ASSERT_NE(green, nullptr);
    EXPECT_EQ(green->w, 5);
}

// Files that have not changed for a while are known by their identity (what
// stat says) instead of being read again: an image or a data file saved
// again, replaced by a rename or removed after that is never served from
// what was read before it.
TEST(ImageLoadSessions, AFileKnownByItsIdentityIsReadAgainOnceChanged) {
    ScratchDir dir;
    const auto red = encodePng(solidImage(3, 2, 0xFF0000FF));
    writeBytes("a.png", red);
    writeBytes("enemy.txt", std::vector<uint8_t>{'o', 'n', 'e', '\n'});
    // A file is known by its identity only once it has settled: changed over
    // a second ago by the file system's clock. The clock that rule reads is
    // moved past every change here instead of waiting the second out.
    struct ClockPutBack {
        int ahead = setFileClockAhead(2);
        ~ClockPutBack() { setFileClockAhead(ahead); }
    } clock;
    const auto settle = [] {
        FileIdentity id;
        ASSERT_TRUE(settledIdentity("a.png", id)) << "a.png";
        ASSERT_TRUE(settledIdentity("enemy.txt", id)) << "enemy.txt";
    };
    // A save whose new identity shows the change. The second the game waits
    // for covers a file system whose clock ticks coarsely: two writes of the
    // same size within one tick look alike. The moved clock skips that
    // second, so a save that still looks like the file before it is made
    // again until the file system tells the two apart.
    const auto save = [](const char* file, const std::vector<uint8_t>& bytes) {
        FileIdentity before{}, after{};
        const bool known = settledIdentity(file, before);
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        for (;;) {
            writeBytes(file, bytes);
            if (!known || !settledIdentity(file, after) || !(after == before)) {
                return;
            }
            ASSERT_LT(std::chrono::steady_clock::now(), deadline)
                << file << " kept its identity through every save for 10 s";
            usleep(1000);
        }
    };
    ImageLoadSession session;
    const auto width = [](const char* file) {
        const SurfacePtr s(LoadImage(file));
        return s ? s->w : -1;
    };
    const auto text = [](const char* file) {
        std::string out;
        return readDataFile(file, out) ? out : "(refused)";
    };
    struct Step {
        const char* what;
        std::function<void()> change;
        int width;
        const char* text;
    };
    const std::vector<Step> steps = {
        {"read first", settle, 3, "one\n"},
        {"read again unchanged", [] {}, 3, "one\n"},
        {"saved again",
         [&] {
             save("a.png", encodePng(solidImage(4, 1, 0x0000FFFF)));
             save("enemy.txt", std::vector<uint8_t>{'t', 'w', 'o', '\n'});
             settle();
         },
         4, "two\n"},
        {"replaced by a rename",
         [&] {
             writeBytes("new.png", encodePng(solidImage(7, 1, 0x00FF00FF)));
             writeBytes("new.txt", std::vector<uint8_t>{'t', 'h', 'r', 'e', 'e'});
             std::rename("new.png", "a.png");
             std::rename("new.txt", "enemy.txt");
             settle();
         },
         7, "three"},
        {"removed",
         [] {
             std::remove("a.png");
             std::remove("enemy.txt");
         },
         -1, "(refused)"},
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(step.what);
        step.change();
        EXPECT_EQ(width("a.png"), step.width);
        EXPECT_EQ(text("enemy.txt"), step.text);
    }
}

// The loader walks a file by the format its first bytes name and then lets
// SDL_image decode it: whatever SDL_image would decode a file as, the table
// must name the same format, or the walk would be the wrong one.
TEST_F(ImageFormats, TheTableNamesTheFormatSDLImageWouldDecode) {
    using namespace std::string_literals;
    const std::string pad(160, '\0');
    struct Case {
        const char* what;
        std::string bytes;
        const char* extension;
    };
    std::vector<Case> cases = {
        {"GIF87a", "GIF87a"s + pad, "gif"},
        {"GIF89a", "GIF89a"s + pad, "gif"},
        {"text PBM", "P1\n1 1\n1\n"s, "pbm"},
        {"raw PPM", "P6\n1 1\n255\n\1\2\3"s, "ppm"},
        {"XV thumbnail", "P7 332\n#END_OF_COMMENTS\n1 1 255\n\0"s, "xv"},
        {"little-endian TIFF", "II*\0"s + pad, "tif"},
        {"big-endian TIFF", "MM\0*"s + pad, "tif"},
        {"icon", "\0\0\1\0\1\0"s + pad, "ico"},
        {"cursor", "\0\0\2\0\1\0"s + pad, "cur"},
        {"BMP", "BM"s + pad, "bmp"},
        {"ILBM", "FORM\0\0\0\4ILBM"s + pad, "lbm"},
        {"PCX", "\x0A\x05\x01\x08"s + pad, "pcx"},
        {"WebP", "RIFF\0\0\0\0WEBPVP8 "s + pad, "webp"},
        {"XCF", "gimp xcf file\0"s + pad, "xcf"},
        {"XPM", "/* XPM */\nstatic char* x[] = {};"s, "xpm"},
        {"JPEG", "\xFF\xD8\xFF\xD9"s, "jpg"},
        {"a PNG named .tga", "\x89PNG\r\n\x1A\n"s + pad, "TGA"},
        {"no extension", "BM"s + pad, ""},
    };
    for (const Sample& s : mSamples) {
        cases.push_back({s.file.c_str(), readAll(s.file), ""});
        cases.back().extension = nullptr; // taken from the name below
    }
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string extension = c.extension != nullptr ? c.extension : imageExtension(c.what);
        const auto* data = reinterpret_cast<const uint8_t*>(c.bytes.data());
        const std::optional<eImageFormat> sdl = formatSdlImagePicks(c.bytes, extension);
        ASSERT_TRUE(sdl.has_value() || c.extension == nullptr) << "a case SDL_image refuses";
        if (!sdl) {
            continue;
        }
        const ImageFormat* ours = identifyImage(extension, data, c.bytes.size());
        ASSERT_NE(ours, nullptr);
        EXPECT_EQ(ours->format, *sdl) << ours->name;
        EXPECT_TRUE(isTgaName(extension) || mayBeAnImage(data, c.bytes.size()));
    }
}

// SDL_image's probes read a header field from a file too short to hold it
// as far as the bytes go: `00 00 01` may be called an icon although the
// format table names nothing. What matters is what each side does with the
// file: every header cut short is refused by both, and a sound file is
// decoded by both to the same picture (the comparison sees a refusal or a
// wrong picture on one side).
TEST_F(ImageFormats, AHeaderCutShortIsRefusedAsIMGLoadRefusesIt) {
    using namespace std::string_literals;
    struct Cut {
        std::string what;
        std::string bytes;
        std::string extension;
    };
    std::vector<Cut> cuts = {
        {"icon type in one byte", "\0\0\1"s, "png"},
        {"cursor type in one byte", "\0\0\2"s, "png"},
        {"icon without its count", "\0\0\1\0"s, "ico"},
    };
    for (const Sample& s : mSamples) {
        const std::string whole = readAll(s.file);
        for (size_t n = 0; n < 8 && n < whole.size(); ++n) {
            cuts.push_back({s.file + " cut to " + std::to_string(n) + " bytes", whole.substr(0, n),
                            imageExtension(s.file)});
        }
    }
    for (const Cut& c : cuts) {
        SCOPED_TRACE(c.what);
        LibraryLeaksIgnored quiet;
        const std::string file = "cut." + c.extension;
        writeAll(file, c.bytes);
        const SurfacePtr ours(LoadImage(file));
        EXPECT_EQ(ours, nullptr);
        EXPECT_EQ(sameOutcomeAsSdlImage(c.bytes, c.extension, ours.get()), "");
    }
    for (const Sample& s : mSamples) {
        SCOPED_TRACE(s.file);
        LibraryLeaksIgnored quiet;
        const std::string whole = readAll(s.file);
        const std::string extension = imageExtension(s.file);
        const SurfacePtr ours(LoadImage(s.file));
        ASSERT_NE(ours, nullptr);
        EXPECT_EQ(sameOutcomeAsSdlImage(whole, extension, ours.get()), "");
        EXPECT_NE(sameOutcomeAsSdlImage(whole, extension, nullptr), "") << "a refusal is seen";
        // Clear where the file has opaque pixels, opaque where it has none.
        const SurfacePtr other =
            makeSurface32(ours->w, ours->h, s.shape == Shape::eClear ? 255 : 0);
        EXPECT_NE(sameOutcomeAsSdlImage(whole, extension, other.get()), "")
            << "another picture of the same size is told from the file's";
    }
}

// A frame collides where it is solid: the transparent corner of the shaped
// kinds never does; the others collide as their whole rectangle.
TEST_F(ImageFormats, FramesOfEveryFormatCollideByThePixelRule) {
    const SurfacePtr dot = makeSurface32(1, 1, 255);
    for (const Sample& s : mSamples) {
        SCOPED_TRACE(s.file);
        LibraryLeaksIgnored quiet;
        const SurfacePtr owner(LoadImage(s.file));
        ASSERT_NE(owner, nullptr);
        SDL_Surface* frame = owner.get();
        const int corner = s.shape == Shape::eWhole ? 1 : 0;
        const int next = s.shape == Shape::eClear ? 0 : 1;
        EXPECT_EQ(SDL_CollideTransparentPixelTest(frame, 0, 0), corner) << "corner";
        EXPECT_EQ(SDL_CollideTransparentPixelTest(frame, 1, 0), next) << "next to the corner";
        EXPECT_EQ(SDL_CollidePixel(frame, 100, 100, dot.get(), 100, 100), corner);
        EXPECT_EQ(SDL_CollidePixel(dot.get(), 101, 100, frame, 100, 100), next);
    }
}

namespace {

// Loads `bytes` as `name` in this process and reports, on standard output,
// a load that worked a second or more (of processor time: a busy machine
// stretches the wall clock, not the work) and a surface whose pixels do not
// fit its rows. Every byte of a surface that loaded is read, so the
// sanitizer sees a buffer shorter than the surface says.
void loadAndCheck(const std::string& name, const std::string& bytes, const std::string& what) {
    writeAll(name, bytes);
    LibraryLeaksIgnored quiet;
    const auto start = processCpuTime();
    SDL_Surface* s = LoadImage(name);
    const auto took = processCpuTime() - start;
    if (took >= std::chrono::seconds(1)) {
        std::printf("%s worked %lld ms\n", what.c_str(),
                    static_cast<long long>(
                        std::chrono::duration_cast<std::chrono::milliseconds>(took).count()));
    }
    if (s == nullptr) {
        return;
    }
    const long long row = static_cast<long long>(s->w) * s->format->BytesPerPixel;
    if (s->w < 0 || s->h < 0 ||
        (s->w > 0 && s->h > 0 && (s->pixels == nullptr || s->pitch < row))) {
        std::printf("%s gave a broken surface: %s\n", what.c_str(), describe(s).c_str());
    } else {
        unsigned sum = 0;
        for (int y = 0; y < s->h; ++y) {
            const auto* p = static_cast<const uint8_t*>(s->pixels) + y * s->pitch;
            for (long long i = 0; i < row; ++i) {
                sum += p[i];
            }
        }
        volatile unsigned keep = sum;
        (void)keep;
    }
    SDL_FreeSurface(s);
}

// Runs `body` in a child ended after `seconds` of processor time, and expects it
// to end normally with nothing on standard output and no sanitizer report.
void expectCleanChild(const std::function<void()>& body, unsigned seconds) {
    const ChildResult r = runChild([&] {
        limitChildTime(seconds);
        body();
    });
    EXPECT_TRUE(r.exited) << "killed by signal " << r.status;
    EXPECT_EQ(r.status, 0) << r.err.substr(0, 3000);
    EXPECT_EQ(r.err.find("runtime error"), std::string::npos) << r.err.substr(0, 3000);
    EXPECT_EQ(r.out.substr(0, 2000), "");
    const size_t report = r.err.find("Sanitizer");
    EXPECT_EQ(report, std::string::npos) << r.err.substr(report == std::string::npos ? 0
                                                         : report > 500              ? report - 500
                                                                                     : 0,
                                                         4000);
}

std::string extensionOf(const std::string& file) {
    return file.substr(file.rfind('.'));
}

} // namespace

// Cut at every byte: refused, or loaded as IMG_Load would (a JPEG cut short
// decodes with its missing rows grey), never hung or crashed.
TEST_F(ImageFormats, EveryCutOfEveryFormatEndsInTime) {
    expectCleanChild(
        [&] {
            for (const Sample& s : mSamples) {
                const std::string whole = readAll(s.file);
                const std::string name = "data/cut" + extensionOf(s.file);
                for (size_t n = 0; n < whole.size(); ++n) {
                    loadAndCheck(name, whole.substr(0, n), s.file + " cut at " + std::to_string(n));
                }
            }
        },
        300);
}

// Every one of the first 96 bytes (the headers: sizes, offsets, counts,
// palette lengths) and every 7th byte after them set to 0, 1, 0x7F, 0x80 and
// 0xFF in turn.
TEST_F(ImageFormats, HostileHeadersOfEveryFormatEndInTime) {
    expectCleanChild(
        [&] {
            for (const Sample& s : mSamples) {
                const std::string whole = readAll(s.file);
                const std::string name = "data/bad" + extensionOf(s.file);
                for (size_t at = 0; at < whole.size(); at += at < 96 ? 1 : 7) {
                    for (int value : {0x00, 0x01, 0x7F, 0x80, 0xFF}) {
                        std::string bad = whole;
                        bad[at] = static_cast<char>(value);
                        loadAndCheck(name, bad,
                                     s.file + " byte " + std::to_string(at) + "=" +
                                         std::to_string(value));
                    }
                }
            }
        },
        300);
}

namespace {

// Replaces the first `from` in `text` by `to`.
std::string replaced(std::string text, const std::string& from, const std::string& to) {
    const size_t at = text.find(from);
    EXPECT_NE(at, std::string::npos) << from;
    return at == std::string::npos ? text : text.replace(at, from.size(), to);
}

} // namespace

// The text formats' numbers, which a byte change does not make huge.
TEST_F(ImageFormats, HugeNumbersInTextHeadersEndInTime) {
    const struct {
        const char* file;
        const char* from;
        const char* to;
    } cases[] = {
        {"ascii.ppm", "7 5", "99999 99999"},
        {"raw.ppm", "7 5", "2147483647 2147483647"},
        {"raw.pgm", "255", "65535"},
        {"raw.pgm", "255", "0"},
        {"ascii.pbm", "7 5", "-7 5"},
        {"thumbnail.xv", "7 5", "99999 99999"},
        {"thumbnail.xv", "7 5", "-1 -1"},
        {"transparent.xpm", "7 5 ", "99999 99999 "},
        {"transparent.xpm", "7 5 5 1", "7 5 5 2147483647"},
        {"transparent.xpm", "7 5 5 1", "7 5 5 99"},
        {"transparent.xpm", "7 5 5 1", "7 5 2147483647 1"},
        {"transparent.xpm", "7 5 5 1", "7 5 300 1"},
        {"transparent.xpm", "7 5 5 1", "2147483647 2 5 1"},
    };
    expectCleanChild(
        [&] {
            for (const auto& c : cases) {
                loadAndCheck(std::string("data/huge") + extensionOf(c.file),
                             replaced(readAll(sSamples->path(c.file)), c.from, c.to),
                             std::string(c.file) + ": " + c.to);
            }
        },
        60);
}

namespace {

void putLittle(std::string& bytes, size_t at, uint32_t value, int size) {
    for (int i = 0; i < size; ++i) {
        bytes[at + i] = static_cast<char>(value >> (8 * i));
    }
}

void putBig(std::string& bytes, size_t at, uint32_t value) {
    for (int i = 0; i < 4; ++i) {
        bytes[at + i] = static_cast<char>(value >> (24 - 8 * i));
    }
}

} // namespace

// Headers that declare 16383 x 65535 pixels of 4 bytes: SDL 1.2 counts a
// surface's bytes in an int, which that overflows. The loader refuses them
// without SDL asking the allocator for a negative size (a sanitizer report,
// and then SDL freeing a surface it never finished).
TEST_F(ImageFormats, SizesTooLargeForSdlToCountAreRefused) {
    std::string png = readAll(sSamples->path("rgba.png"));
    putBig(png, 16, 16383);
    putBig(png, 20, 65535);
    putBig(png, 29, pngCrc(reinterpret_cast<const uint8_t*>(png.data()) + 12, 17));
    std::string bmp = readAll(sSamples->path("rgba32.bmp"));
    putLittle(bmp, 18, 16383, 4);
    putLittle(bmp, 22, 65535, 4);
    std::string tga = readAll(sSamples->path("rgba.tga"));
    putLittle(tga, 12, 16383, 2);
    putLittle(tga, 14, 65535, 2);
    const struct {
        const char* name;
        std::string bytes;
    } cases[] = {{"data/huge.png", png}, {"data/huge.bmp", bmp}, {"data/huge.tga", tga}};
    expectCleanChild(
        [&] {
            for (const auto& c : cases) {
                writeAll(c.name, c.bytes);
                if (SDL_Surface* s = LoadImage(c.name)) {
                    std::printf("%s loaded: %s\n", c.name, describe(s).c_str());
                    SDL_FreeSurface(s);
                }
            }
        },
        30);
}

// A file that begins like no image is not read further: a big one is
// refused at once.
TEST_F(ImageFormats, ALargeFileOfNoKnownFormatIsRefusedAtOnce) {
    {
        std::ofstream big("data/big.png", std::ios::binary);
        big << "not an image";
    }
    ASSERT_EQ(truncate("data/big.png", 1LL << 30), 0); // a gigabyte, mostly holes
    // Counted in bytes read, not in time: a busy machine is slow either way.
    const long long before = processBytesRead();
    ASSERT_GE(before, 0) << "the system does not count the bytes read (/proc/self/io)";
    EXPECT_EQ(LoadImage("data/big.png"), nullptr);
    EXPECT_LT(processBytesRead() - before, 1 << 20) << "bytes read";
}

// In the game: a file of each format cut after its first ten bytes, as the
// ship's frame and as the background, ends the game with the file's line.
TEST_F(ImageFormats, ACutFileOfAnyFormatEndsTheGameWithItsLine) {
    for (const Sample& s : mSamples) {
        SCOPED_TRACE(s.file);
        const std::string head = readAll(s.file).substr(0, 10);
        writeSmallGame({});
        const std::string frame = "data/cut" + extensionOf(s.file);
        writeAll(frame, head);
        writeText("data/pc_1.txt", "1 " + frame + " 2 100");
        ChildResult r = runChild([] {
            limitChildTime(10);
            Control control;
        });
        EXPECT_TRUE(r.exited && r.status == 1) << "frame: " << r.status;
        EXPECT_NE(r.out.find("SpriteBase:: Error getting sprite" + frame + "\n"), std::string::npos)
            << r.out;

        writeSmallGame({});
        writeStageFile("data/fase1.txt", frame, {});
        r = runChild([] {
            limitChildTime(10);
            Control control;
        });
        EXPECT_TRUE(r.exited && r.status == 1) << "background: " << r.status;
        // After what the decoder's library may have said of the damage (libpng
        // and libtiff write to standard error themselves).
        const std::string lines =
            "Stage:: error loading background: " + frame + "\nException during stage creation\n";
        const std::string err = gameLines(r.err);
        EXPECT_EQ(err.substr(err.size() - std::min(err.size(), lines.size())), lines) << err;
        EXPECT_EQ(err.find("Sanitizer"), std::string::npos) << err;
    }
}
