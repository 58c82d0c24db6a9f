#include "replayrun.h"

#include "control.h"
#include "gameclock.h"
#include "gamerandom.h"
#include "jogo.h"

#include <iostream>
#include <memory>

bool ReplayedFrames::nextFrame() {
    if (!mReplay.nextFrame()) {
        return false;
    }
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

bool FrameChecks::frameDone(Jogo& jogo, unsigned int /*mask*/) {
    return mReplay.check(mTap.take(), *jogo.getControl());
}

bool FrameNotes::frameDone(Jogo& jogo, unsigned int mask) {
    mRecorder.frameDone(mask, mTap.take(), *jogo.getControl());
    return true;
}

namespace {

int recordRun(RunRecorder& recorder) {
    seedRandColumns();
    Jogo jogo;
    recorder.begun();
    HeldKeys keys;
    FrameNotes notes(recorder);
    if (const int status = guardFrames([&] { jogo.run(keys, &notes); })) {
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
