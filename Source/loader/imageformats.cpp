/*
 * Matches a file's first bytes against one constant table, walked from the top. mayBeAnImage only
 * asks whether some signature fits; identifyImage tries the name rule first and returns the table
 * entry itself, so its caller gets the format and its walk together. The entries live as long as
 * the program, and nobody frees them.
 */
#include "imageformats.h"

#include "checks.h"

#include <algorithm>
#include <cctype>
#include <cstring>

namespace {

// N counts the zero that ends the literal, and sizing by N keeps the zeros inside it: "\0\0\2\0"
// has N = 5 and so size 4, where strlen would give 0.
template <size_t N> constexpr Signature bytes(const char (&text)[N]) {
    return {text, N - 1};
}

// In the order SDL_image's IMG_Load asks. TGA has no signature and comes
// first: a ".tga" name alone makes a file one (isTgaName).
constexpr ImageFormat kFormats[] = {
    {eImageFormat::TGA, "TGA", {}, tgaIsWhole},
    {eImageFormat::CUR, "CUR", {bytes("\0\0\2\0")}, nullptr},
    {eImageFormat::ICO, "ICO", {bytes("\0\0\1\0")}, nullptr},
    {eImageFormat::BMP, "BMP", {bytes("BM")}, nullptr},
    {eImageFormat::GIF, "GIF", {bytes("GIF8")}, gifIsWhole},
    {eImageFormat::JPEG, "JPEG", {bytes("\xFF\xD8")}, nullptr},
    {eImageFormat::LBM, "LBM", {bytes("FORM")}, lbmIsWhole},
    {eImageFormat::PCX, "PCX", {bytes("\x0A")}, pcxIsWhole},
    {eImageFormat::PNG, "PNG", {bytes("\x89PNG")}, pngIsWhole},
    {eImageFormat::PNM,
     "PNM",
     {bytes("P1"), bytes("P2"), bytes("P3"), bytes("P4"), bytes("P5"), bytes("P6")},
     pnmIsWhole},
    {eImageFormat::TIF, "TIF", {bytes("II*\0"), bytes("MM\0*")}, nullptr},
    {eImageFormat::XCF, "XCF", {bytes("gimp xcf")}, xcfIsWhole},
    {eImageFormat::XPM, "XPM", {bytes("/* XPM */")}, xpmIsWhole},
    {eImageFormat::XV, "XV", {bytes("P7")}, nullptr},
    {eImageFormat::WEBP, "WEBP", {bytes("RIFF")}, webpIsWhole},
};
static_assert(kFormats[0].format == eImageFormat::TGA, "the name rule returns the first entry");

bool begins(const Signature* starts, const uint8_t* head, size_t size) {
    // PNM fills six of the seven slots; the last stays zeroed and ends the walk, so a list must
    // leave one free.
    for (const Signature* s = starts; s->size > 0; ++s) {
        // Length first: memcmp must not read past a short head.
        if (s->size <= size && std::memcmp(head, s->bytes, s->size) == 0) {
            return true;
        }
    }
    return false;
}

} // namespace

std::string imageExtension(const std::string& file) {
    const size_t dot = file.rfind('.');
    // npos + 1 would wrap to 0 and return a whole dotless name, so a file called "tga" would pass
    // for a TGA.
    return dot == std::string::npos ? std::string() : file.substr(dot + 1);
}

bool isTgaName(const std::string& extension) {
    std::string lower = extension;
    std::transform(lower.begin(), lower.end(), lower.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return lower == "tga";
}

// A TGA's list is empty and matches nothing here, so a caller has to ask isTgaName as well.
bool mayBeAnImage(const uint8_t* head, size_t size) {
    return std::any_of(std::begin(kFormats), std::end(kFormats),
                       [&](const ImageFormat& f) { return begins(f.starts, head, size); });
}

const ImageFormat* identifyImage(const std::string& extension, const uint8_t* data, size_t size) {
    if (isTgaName(extension)) {
        return &kFormats[0];
    }
    for (const ImageFormat& format : kFormats) {
        if (begins(format.starts, data, size)) {
            return &format;
        }
    }
    return nullptr;
}
