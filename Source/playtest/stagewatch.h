#ifndef JOGO_STAGEWATCH_H
#define JOGO_STAGEWATCH_H

// Tells when a file the stage uses has changed on disk and has been left
// alone since for a while, so that a file still being written is read once
// it is whole. What counts as a change is the platform's FileWatch's.

#include "filewatch.h"

#include <chrono>
#include <string>
#include <vector>

class StageWatch {
  public:
    using Clock = std::chrono::steady_clock;

    // `settle`: how long the files must stay quiet after a change before
    // changed() says so.
    explicit StageWatch(Clock::duration settle) : mSettle(settle) {}

    // False when the system gives no watch (then changed() never fires).
    bool ok() const { return mFiles.ok(); }

    // Watches `files` (relative to the working directory, as the data files
    // name them) from now on, besides those already watched.
    void watch(const std::vector<std::string>& files) { mFiles.watch(files); }

    // Looks at what happened since the last call, without waiting. True once,
    // when some watched file changed and things have been quiet for the
    // settle time since.
    bool changed(Clock::time_point now);

  private:
    FileWatch mFiles;
    Clock::duration mSettle;
    bool mPending = false;
    Clock::time_point mLastChange;
};

#endif
