#ifndef JOGO_CURSOR_H
#define JOGO_CURSOR_H

// A reader over a file's bytes in memory that never passes their end: every
// read and skip says whether the bytes were there. The format checks walk a
// file with it.

#include <cstddef>
#include <cstdint>
#include <cstring>

class ByteCursor {
  public:
    ByteCursor(const uint8_t* data, size_t size) : mData(data), mSize(size) {}

    size_t size() const { return mSize; }
    size_t pos() const { return mPos; }
    size_t left() const { return mSize - mPos; }
    const uint8_t* here() const { return mData + mPos; }

    // Moves `n` bytes on; false, without moving, when fewer are left.
    bool skip(size_t n) {
        if (n > left()) {
            return false;
        }
        mPos += n;
        return true;
    }
    // Moves to byte `to`, which must lie inside.
    bool seek(size_t to) {
        if (to >= mSize) {
            return false;
        }
        mPos = to;
        return true;
    }
    // Moves just past the next `c`; false when there is none.
    bool pastNext(uint8_t c) {
        const void* found = std::memchr(here(), c, left());
        if (found == nullptr) {
            return false;
        }
        mPos = static_cast<size_t>(static_cast<const uint8_t*>(found) - mData) + 1;
        return true;
    }
    // True when the next bytes are `n` bytes of `text`; does not move.
    bool lookingAt(const char* text, size_t n) const {
        return n <= left() && std::memcmp(here(), text, n) == 0;
    }

    // Reads in the byte order the name gives, moving past what was read.
    bool byte(uint8_t& out) {
        if (left() < 1) {
            return false;
        }
        out = mData[mPos++];
        return true;
    }
    bool le16(unsigned& out) {
        if (left() < 2) {
            return false;
        }
        out = mData[mPos] | (unsigned{mData[mPos + 1]} << 8);
        mPos += 2;
        return true;
    }
    bool le32(uint32_t& out) {
        if (left() < 4) {
            return false;
        }
        out = mData[mPos] | (uint32_t{mData[mPos + 1]} << 8) | (uint32_t{mData[mPos + 2]} << 16) |
              (uint32_t{mData[mPos + 3]} << 24);
        mPos += 4;
        return true;
    }
    bool be32(uint32_t& out) {
        if (left() < 4) {
            return false;
        }
        out = (uint32_t{mData[mPos]} << 24) | (uint32_t{mData[mPos + 1]} << 16) |
              (uint32_t{mData[mPos + 2]} << 8) | mData[mPos + 3];
        mPos += 4;
        return true;
    }

  private:
    const uint8_t* mData;
    size_t mSize;
    size_t mPos = 0;
};

#endif
