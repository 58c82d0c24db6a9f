#ifndef JOGO_RGBIMAGE_H
#define JOGO_RGBIMAGE_H

// A picture in memory, 8-bit RGB, that can be drawn on with boxes, lines and
// a small built-in font, and written out as a PNG file. It needs no window
// and no SDL: the stage map is drawn on one.

#include <cstdint>
#include <string>
#include <vector>

class RgbImage {
  public:
    // Every pixel starts as `fill` (0xRRGGBB).
    RgbImage(int width, int height, uint32_t fill = 0);

    int width() const { return mWidth; }
    int height() const { return mHeight; }

    // 0xRRGGBB of pixel (x, y), which must lie inside.
    uint32_t at(int x, int y) const;
    // Pixels outside the picture are left alone by every drawing call.
    void set(int x, int y, uint32_t rgb);
    void fillRect(int x, int y, int w, int h, uint32_t rgb);
    // A line from (x0, y0) to (x1, y1), both ends included.
    void line(int x0, int y0, int x1, int y1, uint32_t rgb);

    // The font: 5x7 glyphs on a 6x9 grid, times `scale` pixels. Printable
    // ASCII; any other byte is drawn as '?'.
    static constexpr int kGlyphAdvance = 6;
    static constexpr int kGlyphHeight = 7;
    static int textWidth(const std::string& text, int scale) {
        return static_cast<int>(text.size()) * kGlyphAdvance * scale;
    }
    // Draws `text` with its first glyph's top-left corner at (x, y).
    void text(int x, int y, const std::string& text, uint32_t rgb, int scale);

    // Writes the picture as an 8-bit RGB PNG. False, with the reason in
    // `why`, when the file cannot be written.
    bool writePng(const std::string& path, std::string& why) const;

  private:
    int mWidth;
    int mHeight;
    std::vector<uint8_t> mPixels; // rows of r, g, b
};

#endif
