#include "checks.h"

#include "cursor.h"

namespace {

// BMHD: width, height, x, y (two bytes each), then the number of planes.
constexpr size_t kPlanesAt = 8;
// CAMG's view mode bit for hold-and-modify, whose pictures have no palette.
constexpr uint32_t kHoldAndModify = 0x0800;

} // namespace

bool lbmIsWhole(const uint8_t* data, size_t size) {
    ByteCursor in(data, size);
    // "FORM", the form's size, "ILBM" or "PBM ": a packed bitmap has one plane
    // of bytes, whatever its header says.
    if (!in.skip(8)) {
        return false;
    }
    const bool interleaved = in.lookingAt("ILBM", 4);
    if (!in.skip(4)) {
        return false;
    }
    unsigned planes = 0;
    uint32_t colours = 0;
    bool holdAndModify = false;
    for (;;) {
        if (in.left() < 8) {
            return false;
        }
        if (in.lookingAt("BODY", 4)) {
            // The decoder makes a 24-plane picture without a palette, then
            // writes any colour map into the palette it lacks.
            return !(interleaved && planes == 24 && !holdAndModify && colours > 0);
        }
        const bool header = in.lookingAt("BMHD", 4);
        const bool colourMap = in.lookingAt("CMAP", 4);
        const bool viewMode = in.lookingAt("CAMG", 4);
        uint32_t length = 0;
        in.skip(4);
        in.be32(length);
        // The decoder reads a header's and a view mode's bytes whatever the
        // chunk's length says.
        ByteCursor chunk(in.here(), in.left());
        uint8_t planesByte = 0;
        if (header && chunk.skip(kPlanesAt) && chunk.byte(planesByte)) {
            planes = planesByte;
        }
        uint32_t mode = 0;
        if (viewMode && chunk.be32(mode)) {
            holdAndModify = holdAndModify || (mode & kHoldAndModify) != 0; // never unset
        }
        if (colourMap) {
            colours = length / 3;
        }
        if (!in.skip(size_t{length} + (length & 1))) {
            return false;
        }
    }
}
