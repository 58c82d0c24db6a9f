#include "stagemap.h"

#include "gamedefs.h"
#include "stage.h"
#include "surfaces.h"

#include <SDL.h>

#include <algorithm>
#include <cmath>
#include <map>
#include <sstream>

namespace {

constexpr uint32_t kPaper = 0x1C1C24;
constexpr uint32_t kInk = 0xE8E8E8;
constexpr uint32_t kFaint = 0x8A8A96;
constexpr uint32_t kShadow = 0x000000;
constexpr int kTextScale = 2;
constexpr int kTextHeight = RgbImage::kGlyphHeight * kTextScale;

// Pixel (x, y) of any surface the loader gives, as 0xRRGGBB over black: the
// colour key is black, partial alpha darkens.
uint32_t surfaceRgb(const SDL_Surface* s, int x, int y) {
    const int bytes = s->format->BytesPerPixel;
    const uint8_t* p = static_cast<const uint8_t*>(s->pixels) +
                       static_cast<std::ptrdiff_t>(y) * s->pitch +
                       static_cast<std::ptrdiff_t>(x) * bytes;
    const uint32_t raw = PixelValue(p, bytes);
    uint32_t key = 0;
    if (surfaceColorKey(s, key) && raw == key) {
        return 0;
    }
    Uint8 r, g, b, a;
    SDL_GetRGBA(raw, s->format, &r, &g, &b, &a);
    return ((uint32_t{r} * a / 255) << 16) | ((uint32_t{g} * a / 255) << 8) |
           (uint32_t{b} * a / 255);
}

// The background scaled to w x h by averaging the pixels that fall on each
// picture pixel, drawn with its top-left corner at (left, top).
void drawScaled(RgbImage& map, const SDL_Surface* bg, int left, int top, int w, int h) {
    // A picture pixel gathers at most a few thousand background pixels.
    std::vector<uint32_t> sums(static_cast<size_t>(w) * h * 4, 0);
    for (int y = 0; y < bg->h; ++y) {
        const size_t row = static_cast<size_t>(static_cast<long long>(y) * h / bg->h) * w;
        for (int x = 0; x < bg->w; ++x) {
            const size_t at =
                (row + static_cast<size_t>(static_cast<long long>(x) * w / bg->w)) * 4;
            const uint32_t rgb = surfaceRgb(bg, x, y);
            sums[at] += rgb >> 16;
            sums[at + 1] += (rgb >> 8) & 0xFF;
            sums[at + 2] += rgb & 0xFF;
            sums[at + 3] += 1;
        }
    }
    for (int y = 0; y < h; ++y) {
        for (int x = 0; x < w; ++x) {
            const uint32_t* s = &sums[(static_cast<size_t>(y) * w + x) * 4];
            const uint32_t n = std::max<uint32_t>(s[3], 1);
            map.set(left + x, top + y,
                    static_cast<uint32_t>((s[0] / n) << 16 | (s[1] / n) << 8 | (s[2] / n)));
        }
    }
}

std::string seconds(long long ms) {
    std::ostringstream out;
    out.setf(std::ios::fixed);
    out.precision(1);
    out << static_cast<double>(ms) / 1000.0 << " s";
    return out.str();
}

// Text with a one-pixel dark edge, readable on any background.
void label(RgbImage& map, int x, int y, const std::string& text, uint32_t rgb) {
    map.text(x + 1, y + 1, text, kShadow, kTextScale);
    map.text(x, y, text, rgb, kTextScale);
}

// Seconds between labelled ruler ticks: labels at least 28 pixels apart.
int labelStep(double pixelsPerSecond) {
    for (int step : {1, 2, 5, 10, 15, 30, 60, 120, 300, 600, 1200, 3000, 6000}) {
        if (step * pixelsPerSecond >= 28.0) {
            return step;
        }
    }
    return 12000;
}

} // namespace

double mapScale(int backgroundWidth, int backgroundHeight) {
    double scale = 1.0;
    if (backgroundHeight > kMapTallest) {
        scale = std::min(scale, static_cast<double>(kMapTallest) / backgroundHeight);
    }
    if (backgroundWidth > kMapWidest) {
        scale = std::min(scale, static_cast<double>(kMapWidest) / backgroundWidth);
    }
    return scale;
}

int screenTopRow(int backgroundHeight, long long time) {
    const long long first = std::max(backgroundHeight - kScreenHeight, 0);
    const long long row = first - std::max(time, 0LL) / kScrollMsPerRow;
    return static_cast<int>(std::clamp(row, 0LL, first));
}

uint32_t mapKindColour(size_t n) {
    static const uint32_t colours[] = {0xFF4040, 0xFFD020, 0x40E0FF, 0xFF60FF,
                                       0x60FF60, 0xFF9030, 0xA080FF, 0xFFFFFF};
    return colours[n % (sizeof colours / sizeof colours[0])];
}

RgbImage drawStageMap(GenericSurface* background, const std::vector<MapEnemy>& enemies,
                      const std::string& title) {
    const double scale = mapScale(background->w, background->h);
    const int bw = std::max(1, static_cast<int>(std::lround(background->w * scale)));
    const int bh = std::max(1, static_cast<int>(std::lround(background->h * scale)));
    const int right = kMapRuler + bw; // first column right of the background
    auto mapRow = [&](int row) { return kMapTop + static_cast<int>(std::floor(row * scale)); };

    // Kinds get their colours in the order they first appear.
    std::map<std::string, size_t> kinds;
    for (const MapEnemy& e : enemies) {
        kinds.emplace(e.kind, kinds.size());
    }

    // Labels top to bottom, each pushed down below the one above it.
    struct Label {
        int markY;
        int y;
        std::string text;
        uint32_t colour;
    };
    std::vector<Label> labels;
    int widest = 0;
    for (const MapEnemy& e : enemies) {
        const std::string text = e.kind + " " + seconds(e.time);
        labels.push_back(
            {mapRow(screenTopRow(background->h, e.time)), 0, text, mapKindColour(kinds[e.kind])});
        widest = std::max(widest, RgbImage::textWidth(text, kTextScale));
    }
    std::stable_sort(labels.begin(), labels.end(),
                     [](const Label& a, const Label& b) { return a.markY < b.markY; });
    int below = kMapTop;
    size_t unlabelled = 0;
    for (Label& l : labels) {
        l.y = std::max(l.markY - kTextHeight / 2, below);
        if (l.y + kTextHeight > kMapTop + kMapLabelRows) {
            l.y = -1; // no room left: marked, counted, not labelled
            ++unlabelled;
            continue;
        }
        below = l.y + kTextHeight + 3;
    }
    const std::string more = "+" + std::to_string(unlabelled) + " more";
    if (unlabelled > 0) {
        below += kTextHeight + 3;
    }

    const int labelLeft = right + 28;
    const int width = right + std::max(kMapLabels, labelLeft - right + widest + 8);
    const int height = std::max(kMapTop + bh + kMapBottom, below + kMapBottom);
    RgbImage map(width, height, kPaper);

    drawScaled(map, background, kMapRuler, kMapTop, bw, bh);

    // The ruler: a tick each second from the start (the first screen's top
    // row) up to the end (the background's top row), labelled every step.
    const long long length = stageLengthMs(background->h);
    const int rulerX = kMapRuler - 10;
    const int startY = mapRow(screenTopRow(background->h, 0));
    const int endY = mapRow(0);
    map.line(rulerX, endY, rulerX, startY, kFaint);
    const int step = labelStep(1000.0 / kScrollMsPerRow * scale);
    for (long long s = 0; s * 1000 <= length; ++s) {
        const int y = mapRow(screenTopRow(background->h, s * 1000));
        const bool labelled = s % step == 0;
        map.line(rulerX - (labelled ? 8 : 4), y, rulerX, y, labelled ? kInk : kFaint);
        if (labelled && y - endY >= kTextHeight) {
            const std::string text = std::to_string(s) + " s";
            label(map, rulerX - 12 - RgbImage::textWidth(text, kTextScale), y - kTextHeight / 2,
                  text, kInk);
        }
    }
    // The start and the end, across the background.
    for (int x = kMapRuler; x < right; x += 6) {
        map.line(x, startY, std::min(x + 2, right - 1), startY, kInk);
    }
    map.line(rulerX - 8, endY, rulerX, endY, mapKindColour(1));
    const std::string end = seconds(length);
    label(map, rulerX - 12 - RgbImage::textWidth(end, kTextScale), endY, end, mapKindColour(1));

    // The marks: a band across the background with a dark edge, a pointer
    // out to the right and a leader to the label.
    for (const Label& l : labels) {
        map.fillRect(kMapRuler, l.markY - 2, bw, 5, kShadow);
        map.fillRect(kMapRuler, l.markY - 1, bw, 3, l.colour);
        for (int i = 0; i < 6; ++i) {
            map.line(right + i, l.markY - (5 - i), right + i, l.markY + (5 - i), l.colour);
        }
        if (l.y >= 0) {
            map.line(right + 6, l.markY, labelLeft - 6, l.y + kTextHeight / 2, l.colour);
            label(map, labelLeft, l.y, l.text, l.colour);
        }
    }
    if (unlabelled > 0) {
        label(map, labelLeft, below - kTextHeight - 3, more, kInk);
    }

    label(map, 8, 12, title, kInk);
    return map;
}
