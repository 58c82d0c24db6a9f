#include "replayrun.h"
#include "frameloop.h"

#include "control.h"
#include "fatal.h"
#include "gamerandom.h"
#include "jogo.h"
#include "sha256.h"
#include "wrappers.h"

#include <algorithm>
#include <cstdlib>
#include <iostream>
#include <utility>

namespace {

RunRecorder* recorder = nullptr;
RunReplayer* replayer = nullptr;

void recorderRead(const std::string& path, const std::string* bytes) {
    recorder->fileRead(path, bytes);
}
int recorderTick() {
    return recorder->tick();
}
int recorderColumn() {
    return recorder->column();
}

void replayerRead(const std::string& path, const std::string* bytes) {
    replayer->fileRead(path, bytes);
}
int replayerTick() {
    return replayer->tick();
}
int replayerColumn() {
    return replayer->column();
}

// A recording goes to a plain file, new or old; never into a folder, a
// FIFO or a device.
bool recordableAt(const std::string& path) {
    const ePathKind kind = pathKind(path);
    return kind == ePathKind::File || kind == ePathKind::Missing;
}

// The longest a replay that is behind its recorded times goes on without
// showing a frame (ms): a screen's frame at 30 Hz.
constexpr int kLongestUnshownMs = 33;

std::string quoted(const std::string& text) {
    return "'" + text + "'";
}

} // namespace

// --- LineTap ---------------------------------------------------------------

LineTap::LineTap(std::ostream& stream) : mStream(stream), mOut(stream.rdbuf(this)) {}

LineTap::~LineTap() {
    mStream.rdbuf(mOut);
}

std::vector<std::string> LineTap::take() {
    return std::exchange(mLines, {});
}

void LineTap::keep(char c) {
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
    const PC* ship = (*control.getPCs())[0];
    x = truncToPixel(ship->getCoordX());
    y = truncToPixel(ship->getCoordY());
}

// --- RunRecorder -----------------------------------------------------------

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

unsigned int RunRecorder::steer(unsigned int keysHeld) {
    mMask = keysHeld;
    return keysHeld;
}

void RunRecorder::frameDone(const std::vector<std::string>& lines, Control& control) {
    // One write a frame: a run cut off keeps whole frames.
    std::string text = replayFrameLine(mLastTick, mMask);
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

// --- RunReplayer -----------------------------------------------------------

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
    PlainFile* file = mFile.get();
    mReader = std::make_unique<ReplayReader>(
        [file](char* to, size_t size) { return file->read(to, size); });
    replayer = this;
    mOldWitness = setFileReadWitness(replayerRead);
    mOldClock = setTickSource(replayerTick);
    mOldColumns = setColumnSource(replayerColumn);
}

RunReplayer::~RunReplayer() {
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
    if (mHavePending) {
        mHavePending = false;
        record = std::move(mPending);
        return true;
    }
    if (mReaderDone || !mFault.empty()) {
        return false;
    }
    if (!mReader->next(record)) {
        mReaderDone = true;
        if (!mReader->fault().empty() && mFault.empty()) {
            mFault = "jogo: " + mPath + ": " + mReader->fault();
        }
        return false;
    }
    return true;
}

bool RunReplayer::failAt(int line, const std::string& what) {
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

std::string RunReplayer::frameName() const {
    return "frame " + std::to_string(mFrames) + " (stage time " +
           std::to_string(elapsedMs(mTick, mBegin)) + " ms)";
}

void RunReplayer::fileRead(const std::string& path, const std::string* bytes) {
    if (mOldWitness != nullptr) {
        mOldWitness(path, bytes);
    }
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
        mFrameLine = r.line;
        ++mFrames;
        return true;
    case ReplayRecord::eEnd: {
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

// --- The runs --------------------------------------------------------------

namespace {

int recordRun(RunRecorder& recorder) {
    seedRandColumns();
    Jogo jogo;
    recorder.begun();
    jogo.setSteering([&recorder](unsigned int keys) { return recorder.steer(keys); });
    LineTap tap(std::cout);
    try {
        bool more = true;
        while (more) {
            more = jogo.frame();
            recorder.frameDone(tap.take(), *jogo.getControl());
            yieldFrame();
        }
    } catch (...) {
        return uncaughtException();
    }
    recorder.ended();
    return 0;
}

} // namespace

int recordGame(const std::string& path, bool quiet) {
    RunRecorder recorder(path);
    if (!recorder.ok()) {
        std::cerr << "jogo: cannot record to " << path << ": " << recorder.failure() << std::endl;
        return 1;
    }
    const int status = recordRun(recorder);
    if (status == 0 && !quiet) {
        std::cout << "Replay:: recorded " << recorder.frames() << " frames to " << path
                  << std::endl;
    }
    return status;
}

namespace {

int replayEnd(RunReplayer& replay, const std::string& path, bool escaped) {
    if (!replay.fault().empty()) {
        std::cerr << replay.fault() << std::endl;
        return 1;
    }
    std::cout << "Replay:: " << path << ": " << replay.frames() << " frames, " << replay.lines()
              << " lines as recorded"
              << (escaped          ? "; stopped with Escape"
                  : replay.ended() ? ""
                                   : "; the recording stops there (the run was cut off)")
              << std::endl;
    return 0;
}

} // namespace

void verifyFrames(RunReplayer& replay, Control& control) {
    LineTap tap(std::cout);
    while (replay.nextFrame()) {
        control.doEvents(replay.frameMask());
        control.doLogic();
        if (!replay.check(tap.take(), control)) {
            break;
        }
    }
}

int replayGame(const std::string& path, bool verify) {
    RunReplayer replay(path);
    if (!replay.ok()) {
        std::cerr << replay.fault() << std::endl;
        return 1;
    }
    if (verify) {
        // No window and no waiting: the frames' recorded ticks are the clock.
        Control control;
        verifyFrames(replay, control);
        return replayEnd(replay, path, false);
    }
    Jogo jogo;
    jogo.setSteering([&replay](unsigned int /*keys*/) { return replay.frameMask(); });
    LineTap tap(std::cout);
    bool first = true;
    int firstTick = 0;
    int shownFrom = 0;
    int yieldedAt = 0;
    bool escaped = false;
    try {
        while (!escaped && replay.nextFrame()) {
            // Each frame is played when its time since the first has come; a
            // slow machine plays it late, with the same tick. Frames that are
            // late are played one after another, shown at least once in each
            // kLongestUnshownMs, so that a recording made at a higher frame
            // rate than this screen's keeps its pace.
            if (first) {
                first = false;
                firstTick = replay.frameTick();
                shownFrom = platformTicks();
                yieldedAt = shownFrom;
            }
            const int due = elapsedMs(replay.frameTick(), firstTick);
            int early = due - elapsedMs(platformTicks(), shownFrom);
            if (early > 0 || elapsedMs(platformTicks(), yieldedAt) >= kLongestUnshownMs) {
                yieldFrame();
                yieldedAt = platformTicks();
                early = due - elapsedMs(yieldedAt, shownFrom);
            }
            while (early > 0 && jogo.pumpEvents()) {
                pauseFrameLoop(early);
                early = due - elapsedMs(platformTicks(), shownFrom);
            }
            escaped = !jogo.frame();
            if (!replay.check(tap.take(), *jogo.getControl())) {
                break;
            }
        }
    } catch (...) {
        return uncaughtException();
    }
    return replayEnd(replay, path, escaped);
}
