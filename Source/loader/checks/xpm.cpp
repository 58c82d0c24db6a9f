#include "checks.h"

#include "cursor.h"

#include <algorithm>
#include <cstdio>
#include <string>
#include <unordered_set>

bool xpmIsWhole(const uint8_t* data, size_t size) {
    ByteCursor in(data, size);
    // A string the decoder reads to its closing quote.
    auto quoted = [&in](std::string& out) {
        if (!in.pastNext('"')) {
            return false;
        }
        const uint8_t* start = in.here();
        if (!in.pastNext('"')) {
            return false;
        }
        // As C text: the decoder stops at a zero byte.
        const uint8_t* end = std::find(start, in.here() - 1, 0);
        out.assign(reinterpret_cast<const char*>(start), static_cast<size_t>(end - start));
        return true;
    };
    std::string line;
    int w = 0, h = 0, colours = 0, cpp = 0;
    if (!quoted(line) || std::sscanf(line.c_str(), "%d %d %d %d", &w, &h, &colours, &cpp) != 4 ||
        w <= 0 || h <= 0 || colours <= 0 || cpp <= 0) {
        return false;
    }
    std::unordered_set<std::string> keys;
    for (int i = 0; i < colours; ++i) {
        // The colour's definition starts after its cpp characters and a blank.
        if (!quoted(line) || line.size() <= static_cast<size_t>(cpp)) {
            return false;
        }
        keys.insert(line.substr(0, static_cast<size_t>(cpp)));
    }
    // A row is read as a block of w * cpp characters and the three that close
    // its string (quote, comma, newline), however the file is laid out. The
    // decoder crashes on a pixel whose characters name no colour.
    const size_t pixels = static_cast<size_t>(w) * static_cast<size_t>(cpp);
    std::string key(static_cast<size_t>(cpp), ' ');
    for (int y = 0; y < h; ++y) {
        if (!in.pastNext('"') || in.left() < pixels + 3) {
            return false;
        }
        for (size_t x = 0; x < pixels; x += static_cast<size_t>(cpp)) {
            key.assign(reinterpret_cast<const char*>(in.here()) + x, static_cast<size_t>(cpp));
            if (keys.count(key) == 0) {
                return false;
            }
        }
        in.skip(pixels + 3);
    }
    return true;
}
