/*
 * Puts into words what is wrong with an image, from its bytes and its name. One entry point
 * explains a failed load: it reads all the bytes and tests causes in order, from unreadable to
 * undecodable. The other gives early warnings from the first 16 bytes alone. Both identify the
 * format by content, except that a name `isTgaName` accepts is identified as TGA, then compare it
 * with what the extension claims. The only shared state is a constant table tying formats to
 * extensions, which serves both to detect a wrong name and to suggest a better one.
 */
#include "imagenotes.h"

#include "datafile.h"
#include "filenotes.h"
#include "files.h"
#include "imagedecode.h"
#include "imageformats.h"

#include <algorithm>
#include <cstdint>

namespace {

struct Named {
    eImageFormat format;
    // Lower case and without the dot, since lookups lower only the extension they are given. Must
    // not be empty: `renamed` takes the front one.
    std::vector<std::string> extensions; // the usual one first
};

// The extensions files of each format are commonly given.
const std::vector<Named>& namings() {
    // Static, so the pointers and references the lookups below hand out stay valid after they
    // return.
    static const std::vector<Named> table = {
        {eImageFormat::PNG, {"png"}},         {eImageFormat::JPEG, {"jpg", "jpeg", "jpe", "jfif"}},
        {eImageFormat::GIF, {"gif"}},         {eImageFormat::BMP, {"bmp", "dib"}},
        {eImageFormat::TGA, {"tga"}},         {eImageFormat::PNM, {"ppm", "pgm", "pbm", "pnm"}},
        {eImageFormat::TIF, {"tif", "tiff"}}, {eImageFormat::XCF, {"xcf"}},
        {eImageFormat::XPM, {"xpm"}},         {eImageFormat::XV, {"xv"}},
        {eImageFormat::WEBP, {"webp"}},       {eImageFormat::ICO, {"ico"}},
        {eImageFormat::CUR, {"cur"}},         {eImageFormat::LBM, {"lbm", "iff", "ilbm"}},
        {eImageFormat::PCX, {"pcx"}},
    };
    return table;
}

// Changes only ASCII letters, whatever the locale; other bytes, such as those of UTF-8, pass
// unchanged.
std::string lowered(std::string text) {
    std::transform(text.begin(), text.end(), text.begin(), [](char c) {
        return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
    });
    return text;
}

// The format a name's extension says, or null for one no format is named by.
const Named* namedBy(const std::string& extension) {
    const std::string lower = lowered(extension);
    for (const Named& n : namings()) {
        if (std::find(n.extensions.begin(), n.extensions.end(), lower) != n.extensions.end()) {
            return &n;
        }
    }
    return nullptr;
}

// A format without a row in the table gets the first one, PNG, so a new format needs its own row
// or `renamed` will suggest `.png` for it.
const Named& namingOf(eImageFormat format) {
    for (const Named& n : namings()) {
        if (n.format == format) {
            return n;
        }
    }
    return namings().front();
}

// `name` with the usual extension of `format` in place of its own.
std::string renamed(const std::string& name, eImageFormat format) {
    const size_t dot = name.rfind('.');
    const size_t slash = name.rfind('/');
    // A dot before the last slash belongs to a folder: `a.b/ship` becomes `a.b/ship.png`, not
    // `a.png`. The missing slash is tested by itself because npos is the largest size_t, so `dot >
    // slash` would fail for a plain `ship.png`.
    const bool hasExtension =
        dot != std::string::npos && (slash == std::string::npos || dot > slash);
    return (hasExtension ? name.substr(0, dot) : name) + "." + namingOf(format).extensions.front();
}

// "a PNG image", "an XPM image".
std::string anImage(const char* format) {
    const char first = format[0];
    // The capitals whose spoken names begin with a vowel sound, for formats read letter by letter.
    // U is left out, being said "you".
    const bool vowelSound = std::string("AEFHILMNORSX").find(first) != std::string::npos;
    return std::string(vowelSound ? "an " : "a ") + format + " image";
}

// How a file that is no image begins: its text, or its first bytes.
std::string beginning(const std::string& bytes) {
    const std::string head = bytes.substr(0, 16);
    // Only printable ASCII, tabs and line ends count as text; one other byte among the first 16
    // switches the note to hex.
    const bool text = std::all_of(head.begin(), head.end(), [](char c) {
        const auto u = static_cast<unsigned char>(c);
        return (u >= 0x20 && u < 0x7F) || c == '\n' || c == '\r' || c == '\t';
    });
    if (text) {
        // Quotes the first line only; with no line end, npos makes substr keep the whole head.
        return "it begins with the text " + shownToken(head.substr(0, head.find_first_of("\r\n")));
    }
    std::string hex;
    for (const char c : head.substr(0, 8)) {
        const char* digits = "0123456789abcdef";
        // Plain char may be signed, and a byte from 0x80 up would then give a negative index.
        // Unsigned, 0x89 gives digits[8] and digits[9], so "89".
        const auto u = static_cast<unsigned char>(c);
        hex += std::string(hex.empty() ? "" : " ") + digits[u >> 4] + digits[u & 15];
    }
    return "it begins with the bytes " + hex;
}

// Whether a format's signature is one a TGA's header may begin with too: a
// TGA of no ID and no palette begins as a CUR does, one with a 10-byte ID as
// a PCX. Such a signature says nothing of a file named `.tga`.
bool likeATgaHeader(eImageFormat format) {
    return format == eImageFormat::CUR || format == eImageFormat::ICO ||
           format == eImageFormat::PCX;
}

// The content's format, by its first bytes alone (whatever the name).
const ImageFormat* contentOf(const std::string& bytes) {
    return identifyImage("", reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size());
}

// "its name ends in `.png`, but it holds a JPEG image", when it does.
void nameAgainstContent(const std::string& name, const ImageFormat& content,
                        std::vector<std::string>& out) {
    const std::string extension = imageExtension(name);
    const Named* said = namedBy(extension);
    // Compares formats, not spellings, so a JPEG named `.jpeg` or `.jfif` passes. An extension
    // missing from the table claims nothing and gets no note.
    if (said != nullptr && said->format != content.format) {
        out.push_back(shownToken(name) + " holds " + anImage(content.name) +
                      ", though its name ends in `." + extension + "`: name it " +
                      shownToken(renamed(name, content.format)));
    }
}

} // namespace

// Never returns an empty list. The early returns give a single note; past them the first note is
// the cause, and a second may follow about the name.
std::vector<std::string> imageFaultNotes(const std::string& name) {
    std::string bytes;
    if (!readDataFile(name, bytes)) {
        return {shownToken(name) + " cannot be read"};
    }
    if (bytes.empty()) {
        return {shownToken(name) + " is empty"};
    }
    const auto* data = reinterpret_cast<const uint8_t*>(bytes.data());
    const ImageFormat* content = contentOf(bytes);
    const bool tgaName = isTgaName(imageExtension(name));
    // A PNG named `.tga` ends here, as the name alone decides how it is read. A signature a TGA
    // header can share proves nothing, so such a file goes on to be identified as TGA below.
    if (tgaName && content != nullptr && !likeATgaHeader(content->format)) {
        return {shownToken(name) + " holds " + anImage(content->name) +
                ", but a name ending in `.tga` is read as a TGA image: name it " +
                shownToken(renamed(name, content->format))};
    }
    const ImageFormat* format = tgaName ? identifyImage("tga", data, bytes.size()) : content;
    if (format == nullptr) {
        return {shownToken(name) + " is no image of a format the game reads: " + beginning(bytes)};
    }
    std::vector<std::string> notes;
    const std::string what = shownToken(name) + " is " + anImage(format->name);
    // Asked before wholeness, since a complete file is no help where the format is not decoded at
    // all.
    if (!decodesEveryFormat() && !browserDecodes(format->format, data, bytes.size())) {
        // A format without an `isWhole` check falls through to the last, vaguer note.
        notes.push_back(what + ", which the browser build does not decode: save it as PNG");
    } else if (format->isWhole != nullptr && !format->isWhole(data, bytes.size())) {
        notes.push_back(what + " cut short or damaged (" + std::to_string(bytes.size()) +
                        " bytes)");
    } else {
        notes.push_back(what + " that its decoder could not read: damaged, or of a kind it "
                               "does not decode");
    }
    if (!tgaName) {
        nameAgainstContent(name, *format, notes);
    }
    return notes;
}

std::vector<std::string> imageWarnings(const std::string& name) {
    std::vector<std::string> warnings;
    PlainFile file(name);
    char head[16];
    // -1 stands for a file that did not open, so the test below drops it along with an empty one
    // or a failed read; explaining those is left to `imageFaultNotes`. It also keeps the cast to
    // size_t from seeing a negative count.
    const long long n = file.isOpen() ? file.read(head, sizeof head) : -1;
    if (n <= 0) {
        return warnings;
    }
    const std::string bytes(head, static_cast<size_t>(n));
    const bool tgaName = isTgaName(imageExtension(name));
    const ImageFormat* format =
        tgaName ? identifyImage("tga", reinterpret_cast<const uint8_t*>(head), bytes.size())
                : contentOf(bytes);
    if (format == nullptr) {
        return warnings;
    }
    if (!tgaName) {
        nameAgainstContent(name, *format, warnings);
    }
    // The reverse of the condition in `imageFaultNotes`: a build that decodes every format shows
    // the image without trouble, so its user would not otherwise learn of the browser's limit.
    // `browserDecodes` judges here by at most 16 bytes, not the whole file.
    if (decodesEveryFormat() &&
        !browserDecodes(format->format, reinterpret_cast<const uint8_t*>(head), bytes.size())) {
        warnings.push_back(shownToken(name) + " is " + anImage(format->name) +
                           ", which the browser build does not decode: the stage stops there in "
                           "a browser");
    }
    return warnings;
}
