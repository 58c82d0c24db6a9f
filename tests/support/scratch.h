#ifndef JOGO_TEST_SCRATCH_H
#define JOGO_TEST_SCRATCH_H

// A temporary working directory with an empty data/ folder. The game opens
// its files relative to the working directory, so a test that builds a small
// data/ here runs the real readers on it. The directory is entered on
// construction and left and removed on destruction.

#include <string>

class ScratchDir {
  public:
    ScratchDir();
    ~ScratchDir();
    ScratchDir(const ScratchDir&) = delete;
    ScratchDir& operator=(const ScratchDir&) = delete;

    const std::string& path() const { return mPath; }

  private:
    std::string mPath;
    std::string mPrevious;
};

#endif
