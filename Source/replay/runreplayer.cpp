/*
 * Reads a recording one record at a time and answers the game from it. While the stage loads, each
 * new file, each column and the first clock request takes the next record, so the order of the
 * requests is checked along with their content. After that nextFrame() and check() must alternate,
 * one taking the frame record and the other its output. A mismatch during loading ends the
 * program; one during the frames is kept in mFault and returned as false.
 */
#include "runreplayer.h"

#include "fatal.h"
#include "frameoutput.h"
#include "sha256.h"

#include <algorithm>
#include <iostream>
#include <utility>

namespace {

RunReplayer* replayer = nullptr;

// The seams take plain functions, so these forward to the living replayer. They test for no null:
// the pointer is set before they are installed and cleared after the old ones are back.
void replayerRead(const std::string& path, const std::string* bytes) {
    replayer->fileRead(path, bytes);
}
int replayerTick() {
    return replayer->tick();
}
int replayerColumn() {
    return replayer->column();
}

std::string quoted(const std::string& text) {
    return "'" + text + "'";
}

} // namespace

RunReplayer::RunReplayer(const std::string& path) : mPath(path) {
    const ePathKind kind = pathKind(path);
    if (kind == ePathKind::Missing) {
        mFault = "jogo: no such replay: " + path;
        return;
    }
    mFile = std::make_unique<PlainFile>(path);
    if (kind != ePathKind::File || !mFile->isOpen()) {
        mFault = "jogo: cannot read the replay " + path +
                 (kind == ePathKind::File ? "" : ": not a plain file");
        return;
    }
    // The reader borrows the file through this pointer. mFile is declared before mReader, so it is
    // destroyed after it and the pointer stays valid for the reader's whole life.
    PlainFile* file = mFile.get();
    mReader = std::make_unique<ReplayReader>(
        [file](char* to, size_t size) { return file->read(to, size); });
    replayer = this;
    mOldWitness = setFileReadWitness(replayerRead);
    mOldClock = setTickSource(replayerTick);
    mOldColumns = setColumnSource(replayerColumn);
}

RunReplayer::~RunReplayer() {
    // A replayer whose file did not open never took the seams over, and must not put its null
    // sources in their place.
    if (replayer == this) {
        setFileReadWitness(mOldWitness);
        setTickSource(mOldClock);
        setColumnSource(mOldColumns);
        replayer = nullptr;
    }
}

RunReplayer* RunReplayer::active() {
    return replayer;
}

bool RunReplayer::read(ReplayRecord& record) {
    // A record that check() read too far comes back first, before the end or a fault is looked at.
    if (mHavePending) {
        mHavePending = false;
        record = std::move(mPending);
        return true;
    }
    if (mReaderDone || !mFault.empty()) {
        return false;
    }
    if (!mReader->next(record)) {
        // An end without a fault is no error here: nextFrame() returns false with mEnded unset,
        // which means the run was cut off.
        mReaderDone = true;
        if (!mReader->fault().empty() && mFault.empty()) {
            mFault = "jogo: " + mPath + ": " + mReader->fault();
        }
        return false;
    }
    return true;
}

bool RunReplayer::failAt(int line, const std::string& what) {
    // The first fault stands; later ones are mostly its consequences. The false lets callers
    // return this call directly.
    if (mFault.empty()) {
        mFault = "jogo: " + mPath + ": line " + std::to_string(line) + ": " + what;
    }
    return false;
}

void RunReplayer::stop(int line, const std::string& what) {
    failAt(line, what);
    fatalError(std::cerr, mFault);
}

void RunReplayer::stopAtEnd() {
    // Before its begin record the reader calls an end a fault; after it, the
    // stage no longer loads anything.
    if (mFault.empty()) {
        mFault = "jogo: " + mPath + ": the recording ends where the stage still loads";
    }
    fatalError(std::cerr, mFault);
}

// With a begin tick of 5000, the 75th frame at tick 6200 reads "frame 75 (stage time 1200 ms)".
// Frames count from 1, as nextFrame() has already raised mFrames.
std::string RunReplayer::frameName() const {
    return "frame " + std::to_string(mFrames) + " (stage time " +
           std::to_string(elapsedMs(mTick, mBegin)) + " ms)";
}

void RunReplayer::fileRead(const std::string& path, const std::string* bytes) {
    if (mOldWitness != nullptr) {
        mOldWitness(path, bytes);
    }
    // The recorder writes a file only at its first read, so a repeated read must not take a
    // record: three enemies sharing one file have one record between them.
    if (!mSeen.insert(path).second) {
        return;
    }
    const std::string differs = "recorded on another stage: ";
    ReplayRecord r;
    if (!read(r)) {
        stopAtEnd();
    }
    if (r.kind != ReplayRecord::eFile) {
        stop(r.line, differs + "this one reads " + path + ", which the recorded one did not");
    }
    if (r.text != path) {
        stop(r.line, differs + "this one reads " + path + " where the recorded one read " + r.text);
    }
    if (bytes == nullptr) {
        stop(r.line, differs + path + " cannot be read here");
    }
    if (sha256Hex(*bytes) != r.digest) {
        stop(r.line, differs + path + " differs from the one recorded");
    }
}

int RunReplayer::column() {
    ReplayRecord r;
    if (!read(r)) {
        stopAtEnd();
    }
    if (r.kind == ReplayRecord::eFile) {
        stop(r.line, "recorded on another stage: this one has one more enemy where the recorded "
                     "one read " +
                         r.text);
    }
    if (r.kind != ReplayRecord::eColumn) {
        stop(r.line, "recorded on another stage: this one has more enemies");
    }
    return r.column;
}

int RunReplayer::tick() {
    // Once begun, time stands still within a frame: every request gets the same tick until
    // nextFrame() moves it.
    if (mBegun) {
        return mTick;
    }
    ReplayRecord r;
    if (!read(r)) {
        stopAtEnd();
    }
    if (r.kind == ReplayRecord::eFile) {
        stop(r.line, "recorded on another stage: the recorded one also read " + r.text);
    }
    if (r.kind != ReplayRecord::eBegin) {
        stop(r.line, "recorded on another stage: this one has fewer enemies");
    }
    mBegun = true;
    mBegin = mTick = r.tick;
    return mTick;
}

bool RunReplayer::nextFrame() {
    ReplayRecord r;
    if (!read(r)) {
        return false;
    }
    switch (r.kind) {
    case ReplayRecord::eFrame:
        mTick = r.tick;
        mMask = r.mask;
        // Kept for check(), which names this line when the game printed something the recording
        // has no log record for.
        mFrameLine = r.line;
        ++mFrames;
        return true;
    case ReplayRecord::eEnd: {
        // Set even if something follows the end; that puts a fault in mFault, which callers must
        // look at first.
        mEnded = true;
        ReplayRecord after;
        read(after); // nothing may follow the end: the reader says so
        return false;
    }
    default:
        return failAt(r.line, "a record of the frame before came after it was checked");
    }
}

bool RunReplayer::check(const std::vector<std::string>& lines, Control& control) {
    std::vector<ReplayRecord> logs;
    ReplayRecord ship;
    bool haveShip = false;
    ReplayRecord r;
    // Gathers the frame's logs and ship up to the next record of another kind, which belongs to
    // the following frame and is put back for read().
    while (read(r)) {
        if (r.kind == ReplayRecord::eLog) {
            logs.push_back(std::move(r));
        } else if (r.kind == ReplayRecord::eShip) {
            ship = r;
            haveShip = true;
        } else {
            mPending = std::move(r);
            mHavePending = true;
            break;
        }
        // The game prints a handful of lines a frame: more recorded differ.
        if (logs.size() > lines.size()) {
            break;
        }
    }
    if (!mFault.empty()) {
        return false;
    }
    // Goes to the longer of the two lists, so a missing line counts as a difference. With two
    // lines recorded and three played, the first two matching, i = 2 reports "no more lines" as
    // recorded.
    for (size_t i = 0; i < std::max(logs.size(), lines.size()); ++i) {
        const bool recorded = i < logs.size();
        const bool played = i < lines.size();
        if (recorded && played && logs[i].text == lines[i]) {
            continue;
        }
        return failAt(recorded ? logs[i].line : mFrameLine,
                      frameName() + " differs: recorded " +
                          (recorded ? quoted(logs[i].text) : "no more lines") + ", played " +
                          (played ? quoted(lines[i]) : "no more lines"));
    }
    mLines += static_cast<long long>(lines.size());
    // The recorder notes the ship only in frames that printed lines, so in silent frames its place
    // is not compared.
    if (haveShip) {
        int x = 0, y = 0;
        shipPixel(control, x, y);
        if (x != ship.x || y != ship.y) {
            return failAt(ship.line, frameName() + " differs: the ship is at (" +
                                         std::to_string(x) + ", " + std::to_string(y) +
                                         "), recorded at (" + std::to_string(ship.x) + ", " +
                                         std::to_string(ship.y) + ")");
        }
    }
    return true;
}
