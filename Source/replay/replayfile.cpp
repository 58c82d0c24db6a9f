/*
 * Turns a recorded run into lines of text and back, one record a line. The line functions each
 * build one record with its newline; ReplayReader pulls bytes from its source in chunks and gives
 * one record for each successful call of next. A line goes through readLine, which cuts it out of
 * the buffer, then parse, which checks its fields, then follows, which checks its place: files and
 * columns, begin, frames with their logs and ship, end. The first fault is kept and stops the
 * reader for good.
 */
#include "replayfile.h"

#include "gameclock.h"
#include "gamedefs.h"

#include <climits>
#include <utility>

namespace {

// Bytes asked of the source at a time.
constexpr size_t kChunk = 64 * 1024;
// The largest frame count an end may give: far beyond any run.
constexpr long long kMostFrames = 1LL << 53;

// A decimal integer of `text`, an optional minus when `lowest` is below
// zero, then digits: no plus, blank or other sign. False when out of range.
bool parseNumber(const std::string& text, long long lowest, long long highest, long long& out) {
    size_t i = 0;
    // When `lowest` is 0 or more the minus is not skipped, so the digit loop refuses it.
    const bool negative = !text.empty() && text[0] == '-' && lowest < 0;
    i += negative ? 1 : 0;
    // Eighteen digits always fit a long long, so the sum below cannot overflow. Longer text is
    // refused even if it is only leading zeros.
    if (i == text.size() || text.size() - i > 18) {
        return false;
    }
    long long value = 0;
    for (; i < text.size(); ++i) {
        if (text[i] < '0' || text[i] > '9') {
            return false;
        }
        value = value * 10 + (text[i] - '0');
    }
    value = negative ? -value : value;
    if (value < lowest || value > highest) {
        return false;
    }
    out = value;
    return true;
}

// Splits `text` at single blanks into exactly `count` fields.
bool fields(const std::string& text, size_t count, std::string* out) {
    size_t from = 0;
    for (size_t i = 0; i < count; ++i) {
        const size_t blank = text.find(' ', from);
        const bool last = i + 1 == count;
        // A blank must follow every field but the last, and none may follow that: for two fields
        // `5 3` passes, while `5` and `5 3 1` fail.
        if (last != (blank == std::string::npos)) {
            return false;
        }
        out[i] = text.substr(from, last ? std::string::npos : blank - from);
        from = blank + 1;
    }
    return true;
}

// True for empty text as well, so the caller has to check the length itself.
bool isLowerHex(const std::string& text) {
    for (char c : text) {
        if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'))) {
            return false;
        }
    }
    return true;
}

// Bytes from 0x80 up pass, so UTF-8 names are accepted; a newline or tab is not.
bool printable(const std::string& text) {
    for (char c : text) {
        const auto b = static_cast<unsigned char>(c);
        if (b < 0x20 || b == 0x7F) {
            return false;
        }
    }
    return true;
}

// For fault messages: control bytes become `?` and the text is cut after 40 bytes, so a damaged
// line cannot garble or flood the message.
std::string quoted(const std::string& text) {
    std::string out = "'";
    for (char c : text.substr(0, 40)) {
        const auto b = static_cast<unsigned char>(c);
        out += b < 0x20 || b == 0x7F ? '?' : c;
    }
    return out + (text.size() > 40 ? "...'" : "'");
}

} // namespace

std::string replayHeaderLine() {
    return std::string(kReplayMagic) + " " + std::to_string(kReplayVersion) + "\n";
}

// The name comes last because it may hold blanks: parse splits only at the first blank, the one
// after the digest.
std::string replayFileLine(const std::string& digest, const std::string& name) {
    return "file " + digest + " " + name + "\n";
}

std::string replayColumnLine(int column) {
    return "column " + std::to_string(column) + "\n";
}

std::string replayBeginLine(int tick) {
    return "begin " + std::to_string(tick) + "\n";
}

std::string replayFrameLine(int tick, unsigned int mask) {
    return "frame " + std::to_string(tick) + " " + std::to_string(mask) + "\n";
}

// The text goes in unchanged, so a newline in it would split the record in two; fitsReplayLog
// tells beforehand whether it can be read back.
std::string replayLogLine(const std::string& text) {
    return "log " + text + "\n";
}

std::string replayShipLine(int x, int y) {
    return "ship " + std::to_string(x) + " " + std::to_string(y) + "\n";
}

std::string replayEndLine(long long frames) {
    return "end " + std::to_string(frames) + "\n";
}

bool fitsReplayLog(const std::string& text) {
    // The 4 is the length of `log ` before the text; the reader's limit leaves out the newline.
    return printable(text) && text.size() + 4 <= kLongestReplayLine;
}

ReplayReader::ReplayReader(ByteSource source) : mSource(std::move(source)) {}

bool ReplayReader::fail(const std::string& what) {
    // A later fault does not replace the first. The result is false so that callers can return it
    // directly.
    if (mFault.empty()) {
        mFault = "line " + std::to_string(mLine) + ": " + what;
    }
    return false;
}

// Searches the buffer for a newline and asks the source for more until one turns up. mAt is where
// the next line starts, so several lines in one chunk are taken in turn without moving the rest.
ReplayReader::eLine ReplayReader::readLine(std::string& line) {
    for (;;) {
        const size_t end = mBuffer.find('\n', mAt);
        if (end != std::string::npos) {
            ++mLine;
            line.assign(mBuffer, mAt, end - mAt);
            mAt = end + 1;
            if (!line.empty() && line.back() == '\r') {
                line.pop_back(); // written on a system that ends lines so
            }
            if (line.size() > kLongestReplayLine) {
                fail("longer than " + std::to_string(kLongestReplayLine) + " bytes");
                return eLine::Fault;
            }
            return eLine::Read;
        }
        // Keep only the unfinished line, and never more than one line's worth.
        mBuffer.erase(0, mAt);
        mAt = 0;
        // The extra byte leaves room for a carriage return whose newline has not come yet. Without
        // this limit, input with no newline would grow the buffer on and on.
        if (mBuffer.size() > kLongestReplayLine + 1) {
            ++mLine;
            fail("longer than " + std::to_string(kLongestReplayLine) + " bytes");
            return eLine::Fault;
        }
        if (mSourceDone) {
            // Bytes left without a newline are half a record. They cannot be taken as a whole one:
            // `frame 1200 1` may be the start of a mask of 10.
            if (mBuffer.empty()) {
                return eLine::End;
            }
            ++mLine;
            fail("cut short: the file ends within this line");
            return eLine::Fault;
        }
        const size_t had = mBuffer.size();
        // Room for a full chunk is made first and cut back to what came. A short read is normal; a
        // read of 0 bytes marks the end.
        mBuffer.resize(had + kChunk);
        const long long got = mSource(&mBuffer[had], kChunk);
        if (got < 0) {
            mBuffer.resize(had);
            fail("cannot be read further");
            return eLine::Fault;
        }
        mBuffer.resize(had + static_cast<size_t>(got));
        mSourceDone = got == 0;
    }
}

bool ReplayReader::next(ReplayRecord& record) {
    if (!mFault.empty() || mEnded) {
        // After the end record one more call is needed to find anything that follows it. With
        // nothing there it returns false and leaves no fault.
        if (mEnded && mFault.empty()) {
            std::string extra;
            if (readLine(extra) == eLine::Read) {
                return fail("something follows the end: " + quoted(extra));
            }
        }
        return false;
    }
    std::string line;
    if (!mHeaderRead) {
        const eLine got = readLine(line);
        if (got == eLine::Fault) {
            return false;
        }
        const std::string magic = std::string(kReplayMagic) + " ";
        if (got == eLine::End || line.compare(0, magic.size(), magic) != 0) {
            mLine = got == eLine::End ? 1 : mLine;
            return fail("not a jogo replay (it begins with " + std::string(kReplayMagic) + " " +
                        std::to_string(kReplayVersion) + ")");
        }
        long long version = 0;
        if (!parseNumber(line.substr(magic.size()), 1, 999999, version) ||
            version != kReplayVersion) {
            return fail("a replay of version " + quoted(line.substr(magic.size())) +
                        ", which this jogo does not play (it plays version " +
                        std::to_string(kReplayVersion) + ")");
        }
        mHeaderRead = true;
    }
    switch (readLine(line)) {
    case eLine::Fault:
        return false;
    case eLine::End:
        if (!mBegun) {
            ++mLine;
            return fail("cut short: the run had not begun (no begin record)");
        }
        return false; // a run cut off after a whole frame: played as far as it goes
    case eLine::Read:
        break;
    }
    // Starts from a fresh record so that no field of the caller's previous one stays behind.
    record = ReplayRecord();
    record.line = mLine;
    // The order matters: follows reads the kind and numbers that parse fills in. On false the
    // record may be half filled and must not be used.
    return parse(line, record) && follows(record);
}

bool ReplayReader::parse(const std::string& line, ReplayRecord& r) {
    const size_t blank = line.find(' ');
    const std::string word = line.substr(0, blank);
    // A word with no blank after it leaves this empty, which the number and field checks below
    // then refuse.
    const std::string rest = blank == std::string::npos ? "" : line.substr(blank + 1);
    std::string f[2];
    long long a = 0, b = 0;
    if (word == "file") {
        r.kind = ReplayRecord::eFile;
        const size_t gap = rest.find(' ');
        r.digest = rest.substr(0, gap);
        r.text = gap == std::string::npos ? "" : rest.substr(gap + 1);
        if (r.digest.size() != 64 || !isLowerHex(r.digest)) {
            return fail("a file's digest is 64 lowercase hexadecimal digits, not " +
                        quoted(r.digest));
        }
        if (r.text.empty() || !printable(r.text)) {
            return fail("a file record needs a name of printable characters");
        }
    } else if (word == "column") {
        r.kind = ReplayRecord::eColumn;
        if (!parseNumber(rest, kEnemyFirstColumn, kEnemyFirstColumn + kEnemyColumnCount - 1, a)) {
            return fail("a column is a whole number from " + std::to_string(kEnemyFirstColumn) +
                        " to " + std::to_string(kEnemyFirstColumn + kEnemyColumnCount - 1) +
                        ", not " + quoted(rest));
        }
        r.column = static_cast<int>(a);
    } else if (word == "begin") {
        r.kind = ReplayRecord::eBegin;
        if (!parseNumber(rest, INT_MIN, INT_MAX, a)) {
            return fail("a tick is a whole number of milliseconds, not " + quoted(rest));
        }
        r.tick = static_cast<int>(a);
    } else if (word == "frame") {
        r.kind = ReplayRecord::eFrame;
        if (!fields(rest, 2, f) || !parseNumber(f[0], INT_MIN, INT_MAX, a)) {
            return fail("a frame is its tick and its direction mask, not " + quoted(rest));
        }
        // A mask is a sum of its bits, so 5 means 1 and 4 together, and 15 is the highest
        // possible.
        if (!parseNumber(f[1], 0, 1000000, b) || b > 15) {
            return fail("a direction mask has the bits 1, 2, 4 and 8 only, not " + quoted(f[1]));
        }
        r.tick = static_cast<int>(a);
        r.mask = static_cast<unsigned int>(b);
    } else if (word == "log") {
        r.kind = ReplayRecord::eLog;
        r.text = rest;
        // `log ` with nothing after the blank is an empty line of output and passes; a bare `log`
        // does not.
        if (blank == std::string::npos || !printable(r.text)) {
            return fail("a log record holds a line of printable characters");
        }
    } else if (word == "ship") {
        r.kind = ReplayRecord::eShip;
        if (!fields(rest, 2, f) || !parseNumber(f[0], INT_MIN, INT_MAX, a) ||
            !parseNumber(f[1], INT_MIN, INT_MAX, b)) {
            return fail("a ship record is two whole numbers of pixels, not " + quoted(rest));
        }
        r.x = static_cast<int>(a);
        r.y = static_cast<int>(b);
    } else if (word == "end") {
        r.kind = ReplayRecord::eEnd;
        if (!parseNumber(rest, 0, kMostFrames, a)) {
            return fail("an end record gives the number of frames, not " + quoted(rest));
        }
        r.frames = a;
    } else {
        return fail("no such record: " + quoted(word));
    }
    return true;
}

// Checks the record against those before it and moves the state on, so it must run exactly once
// for each record, in file order.
bool ReplayReader::follows(ReplayRecord& r) {
    switch (r.kind) {
    case ReplayRecord::eFile:
    case ReplayRecord::eColumn:
        if (mBegun) {
            return fail("a " + std::string(r.kind == ReplayRecord::eFile ? "file" : "column") +
                        " record after the run began");
        }
        return true;
    case ReplayRecord::eBegin:
        if (mBegun) {
            return fail("a second begin record");
        }
        mBegun = true;
        mLastTick = r.tick;
        return true;
    case ReplayRecord::eFrame:
        if (!mBegun) {
            return fail("a frame before the begin record");
        }
        // Two frames may share a tick; only a step back is refused. After a frame at 1016, another
        // at 1016 passes and one at 1010 fails.
        if (elapsedMs(r.tick, mLastTick) < 0) {
            return fail("the tick goes backwards (" + std::to_string(r.tick) + " after " +
                        std::to_string(mLastTick) + ")");
        }
        mLastTick = r.tick;
        ++mFrames;
        mInFrame = true;
        mShipRead = false;
        return true;
    case ReplayRecord::eLog:
    case ReplayRecord::eShip:
        // A frame may have several logs, then at most one ship, which closes it: another log or
        // ship is refused until the next frame resets mShipRead.
        if (!mInFrame || mShipRead) {
            return fail(std::string(r.kind == ReplayRecord::eLog ? "a log" : "a ship") +
                        " record that follows no frame" +
                        (mShipRead ? " (the frame's ship came already)" : ""));
        }
        mShipRead = r.kind == ReplayRecord::eShip;
        return true;
    case ReplayRecord::eEnd:
        if (!mBegun) {
            return fail("an end record before the begin record");
        }
        // A count that differs shows that frame lines were lost or added in the middle, which the
        // order checks alone could miss.
        if (r.frames != mFrames) {
            return fail("the end counts " + std::to_string(r.frames) + " frames, the file holds " +
                        std::to_string(mFrames));
        }
        mEnded = true;
        return true;
    }
    return fail("no such record");
}
