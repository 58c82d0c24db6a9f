#ifndef JOGO_STAGEMAP_H
#define JOGO_STAGEMAP_H

// One picture of a stage, for its maker: the background scaled down, a time
// ruler in seconds on its left, and on its right a mark for each enemy at the
// background row the top of the screen shows when the enemy comes out,
// labelled with its kind and time. Time runs up the picture, as the scenery
// does: the stage starts at the bottom and ends at the top row.

#include "rgbimage.h"
#include "wrappers.h"

#include <cstdint>
#include <string>
#include <vector>

struct MapEnemy {
    std::string kind; // the enemy file's name without folder and extension
    int time;         // appearance time, ms after the stage starts
};

// Layout, in picture pixels. The background, scaled by mapScale(), has its
// top-left corner at (kMapRuler, kMapTop). The labels take at least
// kMapLabels columns right of it; the picture grows down when they need
// more rows than the background gives, up to kMapLabelRows rows of labels
// (the marks of enemies past them are drawn, their labels counted instead).
constexpr int kMapRuler = 96;
constexpr int kMapTop = 40;
constexpr int kMapBottom = 24;
constexpr int kMapLabels = 300;
constexpr int kMapLabelRows = 6000;
// A background taller or wider than these is scaled down to fit them.
constexpr int kMapTallest = 1200;
constexpr int kMapWidest = 1600;

// min(1, kMapTallest / height, kMapWidest / width).
double mapScale(int backgroundWidth, int backgroundHeight);

// The background row at the top of the screen at stage time `time` (ms):
// height - screen height - time / ms per row, kept between 0 (the stage has
// ended) and height - screen height (the first screen; a time before 0 shows
// it too).
int screenTopRow(int backgroundHeight, long long time);

// The colour (0xRRGGBB) of the marks and labels of the n-th kind, counted in
// the order the kinds first appear in `enemies`.
uint32_t mapKindColour(size_t n);

// Draws the map. `background` may be of any layout the image loader gives.
// `title` heads the picture.
RgbImage drawStageMap(GenericSurface* background, const std::vector<MapEnemy>& enemies,
                      const std::string& title);

#endif
