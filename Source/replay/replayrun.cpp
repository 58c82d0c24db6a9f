/*
 * Runs the game's frame loop to record a run or play one back. An input object gives the loop each
 * frame, and an observer gets the finished frame with the lines printed in it, to write them down
 * or compare them. The recorder or replayer must be made before the Jogo or Control, since loading
 * the stage already goes through the clock, columns and file reads it takes over. The observers
 * are made after loading.
 */
#include "replayrun.h"

#include "control.h"
#include "gameclock.h"
#include "gamerandom.h"
#include "jogo.h"

#include <iostream>
#include <memory>
#include <vector>

bool ReplayedFrames::nextFrame() {
    if (!mReplay.nextFrame()) {
        return false;
    }
    // The first frame's tick is the zero that frameDueMs() counts from: recorded ticks 5000, 5016
    // and 5033 fall due at 0, 16 and 33 ms.
    if (mFirst) {
        mFirst = false;
        mFirstTick = mReplay.frameTick();
    }
    return true;
}

int ReplayedFrames::frameDueMs() const {
    return elapsedMs(mReplay.frameTick(), mFirstTick);
}

unsigned int ReplayedFrames::frameMask(unsigned int /*keysHeld*/) {
    return mReplay.frameMask();
}

namespace {

// Hears of each frame with the lines the game printed in it.
class FrameLinesObserver : public FrameObserver {
  public:
    bool frameDone(Jogo& jogo, unsigned int mask) override {
        return frameDone(mask, mTap.take(), *jogo.getControl());
    }

  protected:
    virtual bool frameDone(unsigned int mask, const std::vector<std::string>& lines,
                           Control& control) = 0;

  private:
    LineTap mTap{std::cout}; // from its making: the loading's lines are no frame's
};

// Holds each frame's lines and ship against the recording; the first
// difference ends the run.
class FrameChecks final : public FrameLinesObserver {
  public:
    explicit FrameChecks(RunReplayer& replay) : mReplay(replay) {}

  private:
    bool frameDone(unsigned int /*mask*/, const std::vector<std::string>& lines,
                   Control& control) override {
        return mReplay.check(lines, control);
    }
    RunReplayer& mReplay;
};

// Writes each frame, its lines and the ship to the recording.
class FrameNotes final : public FrameLinesObserver {
  public:
    explicit FrameNotes(RunRecorder& recorder) : mRecorder(recorder) {}

  private:
    bool frameDone(unsigned int mask, const std::vector<std::string>& lines,
                   Control& control) override {
        mRecorder.frameDone(mask, lines, control);
        // A failed write does not show here: the recorder reports it once and the game plays on.
        return true;
    }
    RunRecorder& mRecorder;
};

} // namespace

eRunEnd recordFrames(RunRecorder& recorder, Jogo& jogo, FrameInput& input) {
    FrameNotes notes(recorder);
    return jogo.run(input, &notes);
}

namespace {

int recordRun(RunRecorder& recorder) {
    // The seed comes before the Jogo because the enemies draw their columns while the stage loads.
    seedRandColumns();
    Jogo jogo;
    // Writes the last tick the clock gave, so it must run before the frame loop asks for another.
    recorder.begun();
    HeldKeys keys;
    // A nonzero status leaves the end record unwritten, and a replay of the file then says the run
    // was cut off.
    if (const int status = guardFrames([&] { recordFrames(recorder, jogo, keys); })) {
        return status;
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
    // A fault outranks the other outcomes, even when the player also pressed Escape.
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

void verifyFrames(RunReplayer& replay, std::unique_ptr<Control> control) {
    Jogo jogo(std::move(control), nullptr);
    // Both share one replayer: nextFrame() takes a frame's record, then check() takes the log and
    // ship records behind it.
    ReplayedFrames frames(replay);
    FrameChecks checks(replay);
    jogo.run(frames, &checks);
}

int replayGame(const std::string& path, bool verify) {
    RunReplayer replay(path);
    if (!replay.ok()) {
        std::cerr << replay.fault() << std::endl;
        return 1;
    }
    if (verify) {
        // No window and no waiting: the frames' recorded ticks are the clock.
        verifyFrames(replay, std::make_unique<Control>());
        // How the loop ended is not handed back; the outcome is read from the replayer's own
        // state.
        return replayEnd(replay, path, false);
    }
    Jogo jogo;
    ReplayedFrames frames(replay);
    FrameChecks checks(replay);
    eRunEnd end = eRunEnd::InputEnded;
    if (const int status = guardFrames([&] { end = jogo.run(frames, &checks); })) {
        return status;
    }
    return replayEnd(replay, path, end == eRunEnd::Escape);
}
