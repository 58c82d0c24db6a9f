#ifndef JOGO_STAGEWATCH_H
#define JOGO_STAGEWATCH_H

// Tells when a file the stage uses has changed on disk. It watches the
// folders on the way to each file (inotify), not the files themselves: an
// editor that saves by writing a new file and renaming it over the old one,
// or a folder replaced as a whole, is seen the same as a file written in
// place. Asking costs one non-blocking read when nothing happened.

#include <chrono>
#include <map>
#include <set>
#include <string>
#include <vector>

class StageWatch {
  public:
    using Clock = std::chrono::steady_clock;

    // `settle`: how long the files must stay quiet after a change before
    // changed() says so, so that a file still being written is read once it
    // is whole.
    explicit StageWatch(Clock::duration settle);
    ~StageWatch();
    StageWatch(const StageWatch&) = delete;
    StageWatch& operator=(const StageWatch&) = delete;

    // False when the system gives no watch (then changed() never fires).
    bool ok() const { return mFd >= 0; }

    // Watches `files` (relative to the working directory, as the data files
    // name them) from now on, besides those already watched.
    void watch(const std::vector<std::string>& files);

    // Reads what happened since the last call, without waiting. True once,
    // when some watched file changed and things have been quiet for the
    // settle time since.
    bool changed(Clock::time_point now);

  private:
    bool concerns(const std::string& path) const;
    void addFolder(const std::string& folder);

    int mFd;
    Clock::duration mSettle;
    std::map<int, std::string> mFolders; // watch descriptor -> folder ("." for the stage's)
    std::set<std::string> mFiles;        // normalised names
    std::set<std::string> mWays;         // every folder on the way to a file
    bool mPending = false;
    Clock::time_point mLastChange;
};

#endif
