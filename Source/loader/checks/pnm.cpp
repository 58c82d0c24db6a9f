#include "checks.h"

#include "cursor.h"

#include <algorithm>
#include <cctype>

namespace {

// The numbers of an ASCII PNM's text.
class PnmNumbers {
  public:
    // A bitmap's samples are single digits that need no blank between them.
    PnmNumbers(ByteCursor& in, bool bitmap) : mIn(in), mBitmap(bitmap) {}

    // The next number, skipping blanks and comments; false at the end.
    bool next(unsigned long long& value, bool sample) {
        for (;;) {
            while (mIn.left() > 0 && std::isspace(*mIn.here())) {
                mIn.skip(1);
            }
            if (!mIn.lookingAt("#", 1)) {
                break;
            }
            if (!mIn.pastNext('\n')) {
                mIn.skip(mIn.left());
            }
        }
        const size_t start = mIn.pos();
        value = 0;
        while (mIn.left() > 0 && std::isdigit(*mIn.here()) &&
               !(mBitmap && sample && mIn.pos() > start)) {
            value = std::min<unsigned long long>(value * 10 + (*mIn.here() - '0'), 1ULL << 40);
            mIn.skip(1);
        }
        return mIn.pos() > start;
    }

  private:
    ByteCursor& mIn;
    bool mBitmap;
};

} // namespace

bool pnmIsWhole(const uint8_t* data, size_t size) {
    ByteCursor in(data, size);
    uint8_t p = 0, kind = 0;
    if (!in.byte(p) || !in.byte(kind) || p != 'P' || kind < '1' || kind > '3') {
        return true; // the binary kinds: their reader looks at what it reads
    }
    const bool bitmap = kind == '1';
    PnmNumbers numbers(in, bitmap);
    unsigned long long w = 0, h = 0, maximum = 1;
    if (!numbers.next(w, false) || !numbers.next(h, false) ||
        (!bitmap && !numbers.next(maximum, false))) {
        return false;
    }
    const unsigned long long samples = w * h * (kind == '3' ? 3 : 1);
    unsigned long long sample = 0;
    for (unsigned long long i = 0; i < samples; ++i) {
        if (!numbers.next(sample, true)) {
            return false;
        }
    }
    return true;
}
