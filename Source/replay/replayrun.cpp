#include "replayrun.h"
#include "frameloop.h"

#include "control.h"
#include "fatal.h"
#include "gamerandom.h"
#include "jogo.h"

#include <cstdlib>
#include <iostream>

namespace {

// The longest a replay that is behind its recorded times goes on without
// showing a frame (ms): a screen's frame at 30 Hz.
constexpr int kLongestUnshownMs = 33;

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
