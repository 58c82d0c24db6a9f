#ifndef JOGO_FILEWATCH_H
#define JOGO_FILEWATCH_H

// Watching files for a change (jogo --watch). Sides: linux/filewatch.cpp
// (inotify), windows/filewatch.cpp (polling); none in the browser.

#include <memory>
#include <string>
#include <vector>

// Tells when one of the files it was given changes on disk (jogo --watch):
// written, replaced by a save that renames, removed, or a folder on its way
// removed, replaced or renamed. Asking costs a non-blocking look when nothing
// happened.
class FileWatch {
  public:
    FileWatch();
    ~FileWatch();
    FileWatch(const FileWatch&) = delete;
    FileWatch& operator=(const FileWatch&) = delete;

    // False when the system gives no watch (then changed() never fires).
    bool ok() const;

    // Watches `files` (relative to the working directory) from now on,
    // besides those already watched; a folder that came back is watched anew.
    void watch(const std::vector<std::string>& files);

    // True when something concerning a watched file happened since the last
    // call; never waits.
    bool changed();

  private:
    struct System;
    std::unique_ptr<System> mSystem;
};

#endif
