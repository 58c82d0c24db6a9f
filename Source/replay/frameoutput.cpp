/*
 * A LineTap stands in as the stream's buffer, keeping lines for take() while passing the bytes on
 * to the old buffer.
 */
#include "frameoutput.h"

#include "control.h"
#include "replayfile.h"
#include "wrappers.h"

#include <ostream>
#include <utility>

// Setting a buffer clears the stream's error state, so a stream that had none now writes here too.
LineTap::LineTap(std::ostream& stream) : mStream(stream), mOut(stream.rdbuf(this)) {}

LineTap::~LineTap() {
    mStream.rdbuf(mOut);
}

std::vector<std::string> LineTap::take() {
    // An unfinished line stays in mLine for a later call.
    return std::exchange(mLines, {});
}

void LineTap::keep(char c) {
    // Bytes past kLongestReplayLine are left out until the line ends.
    if (c == '\n') {
        mLines.push_back(std::exchange(mLine, {}));
    } else if (mLine.size() < kLongestReplayLine) {
        mLine += c;
    }
}

int LineTap::overflow(int c) {
    if (c == traits_type::eof()) {
        return traits_type::not_eof(c);
    }
    keep(static_cast<char>(c));
    // A stream without a buffer (a silenced one) drops what is written.
    return mOut != nullptr ? mOut->sputc(static_cast<char>(c)) : c;
}

std::streamsize LineTap::xsputn(const char* s, std::streamsize n) {
    for (std::streamsize i = 0; i < n; ++i) {
        keep(s[i]);
    }
    return mOut != nullptr ? mOut->sputn(s, n) : n;
}

int LineTap::sync() {
    return mOut != nullptr ? mOut->pubsync() : 0;
}

void shipPixel(Control& control, int& x, int& y) {
    // The list must hold at least one ship.
    const PC* ship = (*control.getPCs())[0];
    x = truncToPixel(ship->getCoordX());
    y = truncToPixel(ship->getCoordY());
}
