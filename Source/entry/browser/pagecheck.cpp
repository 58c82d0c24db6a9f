// The page's stage checker: what jogo-check reports on the stage folder that
// is the working directory, for the page to show before it plays a stage a
// player opened (web/page.js). The same readers as the native checker, so
// the lines are the same: "data/fase1.txt:3:1: error: ...". Before it, the
// page's pixel budget (jogo_stage_fits), which decodes nothing.
#include "datafile.h"
#include "files.h"
#include "imagedecode.h"
#include "imageformats.h"
#include "stagecheck.h"

#include <emscripten.h>
#include <stb_image.h>

#include <climits>
#include <cstdlib>
#include <functional>
#include <string>
#include <utility>
#include <vector>

namespace {
std::string lastReport;

// A stage holds at most LIMITS.files files (web/stagerules.js): far fewer entries.
constexpr size_t kMostEntries = 100000;

struct Picture {
    std::string file;
    long long width = 0;
    long long height = 0;
    long long pixels() const { return width * height; }
};

// Calls `each` with every image under `folder` that the page decodes, with
// its size as stb_image reads it from the header: the size the decoder will
// make. Each file is read whole (a stage's files are at most 64 MB in all),
// none is decoded. A file of no such format, or whose header stb_image does
// not read, is left out: the decoder refuses it too, and the check says why.
// The folders are walked from a list, not by recursion: however deep a
// stage's folders (web/stagerules.js bounds them, this does not rely on it),
// the walk needs no more stack.
void forEachPicture(const std::string& folder, const std::function<void(const Picture&)>& each) {
    std::vector<std::string> folders{folder};
    while (!folders.empty()) {
        const std::string current = std::move(folders.back());
        folders.pop_back();
        forEachEntry(current, kMostEntries, [&](const std::string& name) {
            const std::string path = current + "/" + name;
            if (pathKind(path) == ePathKind::Folder) {
                folders.push_back(path);
                return true;
            }
            const std::string extension = imageExtension(name);
            std::string bytes;
            if (!readDataFile(path, bytes, isTgaName(extension) ? nullptr : mayBeAnImage) ||
                bytes.size() > INT_MAX) {
                return true;
            }
            const auto* data = reinterpret_cast<const uint8_t*>(bytes.data());
            const ImageFormat* format = identifyImage(extension, data, bytes.size());
            int width = 0;
            int height = 0;
            int components = 0;
            if (format != nullptr && browserDecodes(format->format, data, bytes.size()) &&
                stbi_info_from_memory(data, static_cast<int>(bytes.size()), &width, &height,
                                      &components)) {
                // A BMP whose rows run top-down gives a negative height here; its
                // decode has the height's size.
                each({path, std::llabs(width), std::llabs(height)});
            }
            return true;
        });
    }
}
} // namespace

extern "C" {

// Whether the images under data/ in the working directory, every one the page
// decodes whether the stage names it or not, fit kPhoneStagePixels together.
// Returns 0 when they do; 1 when not, with one line in jogo_check_report()
// naming the largest and its size. Decodes nothing: a stage over the budget
// is refused before its images cost the page their memory.
EMSCRIPTEN_KEEPALIVE int jogo_stage_fits() {
    long long total = 0;
    Picture largest;
    forEachPicture("data", [&](const Picture& p) {
        total += p.pixels();
        if (p.pixels() > largest.pixels()) {
            largest = p;
        }
    });
    if (total <= kPhoneStagePixels) {
        lastReport.clear();
        return 0;
    }
    lastReport = largest.file + " is " + std::to_string(largest.width) + " x " +
                 std::to_string(largest.height) + " pixels: the stage's images would take " +
                 groupedNumber(total) + " pixels, more than the " +
                 groupedNumber(kPhoneStagePixels) + " a phone's browser can hold\n";
    return 1;
}

// Checks the stage in the working directory; returns 0 when it has no error
// (warnings allowed), 1 when it has. Nothing is written on the game's log.
EMSCRIPTEN_KEEPALIVE int jogo_check_stage() {
    const StageCheck check = checkStageFolder(false);
    lastReport.clear();
    for (const Diagnostic& d : check.diagnostics) {
        lastReport += formatDiagnostic(d, "") + "\n";
    }
    lastReport += checkSummary(check, false) + "\n";
    return check.errors > 0 ? 1 : 0;
}

// The last check's report: its lines, each ending in a newline, the summary
// last. Valid until the next check.
EMSCRIPTEN_KEEPALIVE const char* jogo_check_report() {
    return lastReport.c_str();
}
}
