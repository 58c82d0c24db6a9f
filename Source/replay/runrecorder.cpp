#include "runrecorder.h"

#include "frameoutput.h"
#include "replayfile.h"
#include "sha256.h"

#include <iostream>

namespace {

RunRecorder* recorder = nullptr;

void recorderRead(const std::string& path, const std::string* bytes) {
    recorder->fileRead(path, bytes);
}
int recorderTick() {
    return recorder->tick();
}
int recorderColumn() {
    return recorder->column();
}

// A recording goes to a plain file, new or old; never into a folder, a
// FIFO or a device.
bool recordableAt(const std::string& path) {
    const ePathKind kind = pathKind(path);
    return kind == ePathKind::File || kind == ePathKind::Missing;
}

} // namespace

RunRecorder::RunRecorder(const std::string& path)
    : mPath(path), mFile(recordableAt(path) ? path : std::string()) {
    if (!mFile.isOpen()) {
        mFailure = recordableAt(path) ? lastSystemError() : "not a plain file";
        return;
    }
    recorder = this;
    mOldWitness = setFileReadWitness(recorderRead);
    mOldClock = setTickSource(recorderTick);
    mOldColumns = setColumnSource(recorderColumn);
    write(replayHeaderLine());
}

RunRecorder::~RunRecorder() {
    if (recorder == this) {
        setFileReadWitness(mOldWitness);
        setTickSource(mOldClock);
        setColumnSource(mOldColumns);
        recorder = nullptr;
    }
}

RunRecorder* RunRecorder::active() {
    return recorder;
}

void RunRecorder::write(const std::string& text) {
    if (!mBroken && !mFile.write(text.data(), text.size())) {
        // The game goes on; the player hears once that the rest is lost.
        mBroken = true;
        std::cerr << "jogo: cannot write the replay " << mPath << ": " << lastSystemError()
                  << "; the rest of the run is not recorded" << std::endl;
    }
}

void RunRecorder::fileRead(const std::string& path, const std::string* bytes) {
    if (mOldWitness != nullptr) {
        mOldWitness(path, bytes);
    }
    // Each file once, as it was first read: a stage reads each enemy's file
    // once per enemy.
    if (bytes != nullptr && mSeen.insert(path).second) {
        write(replayFileLine(sha256Hex(*bytes), path));
    }
}

int RunRecorder::tick() {
    mLastTick = mOldClock();
    return mLastTick;
}

int RunRecorder::column() {
    const int column = mOldColumns();
    write(replayColumnLine(column));
    return column;
}

void RunRecorder::begun() {
    write(replayBeginLine(mLastTick));
}

void RunRecorder::frameDone(unsigned int mask, const std::vector<std::string>& lines,
                            Control& control) {
    // One write a frame: a run cut off keeps whole frames.
    std::string text = replayFrameLine(mLastTick, mask);
    for (const std::string& line : lines) {
        if (fitsReplayLog(line)) {
            text += replayLogLine(line);
        }
    }
    if (!lines.empty()) {
        int x = 0, y = 0;
        shipPixel(control, x, y);
        text += replayShipLine(x, y);
    }
    write(text);
    ++mFrames;
}

void RunRecorder::ended() {
    write(replayEndLine(mFrames));
}
