#ifndef JOGO_FILES_H
#define JOGO_FILES_H

// Files and folders. Sides: posix/files.cpp (Linux and the browser's file
// system), windows/files.cpp (the wide-character calls, wide.h).

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

// Paths are as the data files and the command line give them, bytes with `/`
// (or, on Windows, `\` too) between folders; on Windows they are UTF-8.

// The system's words for the last failed call here (strerror's, or Windows').
std::string lastSystemError();

// What a file on disk is, as far as the system tells: any write to it changes
// its change time (which no program can set back), a save by renaming changes
// its identity. Times in nanoseconds; the file system's clock may tick more
// coarsely (whole seconds on some), so a file changed within the last second
// is not told apart by it.
struct FileIdentity {
    uint64_t device = 0;
    uint64_t inode = 0; // the file's number on its device
    uint64_t size = 0;
    int64_t modified = 0;
    int64_t changed = 0;
    bool operator==(const FileIdentity& o) const;
};

// True, with its identity in `out`, when `path` is a regular file last
// changed over a second ago (a change from now on gets a later change time,
// so an equal identity later means the same content).
bool settledIdentity(const std::string& path, FileIdentity& out);

// Moves the clock settledIdentity compares change times with `seconds`
// ahead of the system's (0, the game's only setting, is the system's own
// time); returns the shift it replaces. A test settles the files it has just
// written by moving the clock past them instead of waiting the second out;
// it then makes sure itself that each change it makes gets a new identity.
int setFileClockAhead(int seconds);

// A regular file opened for reading. A name that leads to a folder, a FIFO or
// a device (on Windows also CON, NUL, COM1 and their kin) is refused without
// reading from it, and opening never waits: a FIFO may never be written to
// and a device may never end.
class PlainFile {
  public:
    explicit PlainFile(const std::string& path);
    ~PlainFile();
    PlainFile(const PlainFile&) = delete;
    PlainFile& operator=(const PlainFile&) = delete;

    bool isOpen() const { return mHandle != kClosed; }
    uint64_t size() const { return mSize; } // when opened

    // Reads up to `size` bytes into `to`: the count read, fewer only at the
    // end of the file, or -1 when a read fails.
    long long read(char* to, size_t size);

  private:
    static constexpr intptr_t kClosed = -1;
    intptr_t mHandle = kClosed;
    uint64_t mSize = 0;
};

// A file written from its start: created, or emptied when it is there. Each
// write goes straight to the system (the program keeps nothing back), so
// what was written is on disk even when the program then crashes or a signal
// ends it. A name that leads to a folder or a device is refused.
class WrittenFile {
  public:
    explicit WrittenFile(const std::string& path);
    ~WrittenFile();
    WrittenFile(const WrittenFile&) = delete;
    WrittenFile& operator=(const WrittenFile&) = delete;

    // False, with the reason in lastSystemError(), when it could not be made.
    bool isOpen() const { return mHandle != kClosed; }

    // Writes all `size` bytes of `data` after what was written before; false
    // (the reason in lastSystemError()) when the system takes less.
    bool write(const char* data, size_t size);

  private:
    static constexpr intptr_t kClosed = -1;
    intptr_t mHandle = kClosed;
};

enum class ePathKind { Missing, File, Folder, Other };

// What `path` names, following links. Missing covers every path the system
// cannot look at (a name holding a zero byte, a part that is a file).
ePathKind pathKind(const std::string& path);

// True when `path` itself exists, a link counting as there even when what it
// points to is not.
bool pathExists(const std::string& path);

// True when each part of `path` between `/` is the name of its entry byte for
// byte. Windows' file systems find a name in another case, and take `\`
// between folders: there a part that only so finds its entry is false. On
// Linux a name that opens is its entry's: there it is always true.
bool namedExactly(const std::string& path);

// While one lives, every call here that takes a path (PlainFile, pathKind,
// pathExists, settledIdentity) takes a name that is not namedExactly as
// missing: Windows then finds files as Linux and the browser do. jogo-check
// reads a stage so, so that a stage made on Windows is known to play
// everywhere; the game reads names as its system does. They nest. On Linux
// they change nothing.
class ExactNamesOnly {
  public:
    ExactNamesOnly();
    ~ExactNamesOnly();
    ExactNamesOnly(const ExactNamesOnly&) = delete;
    ExactNamesOnly& operator=(const ExactNamesOnly&) = delete;
};

// Calls `each` with the names of the entries of `folder` ("." and ".." left
// out), in the system's order, until it returns false or `most` entries have
// been seen. False when the folder cannot be read.
bool forEachEntry(const std::string& folder, size_t most,
                  const std::function<bool(const std::string&)>& each);

// True when `path` does not depend on the working folder.
bool isAbsolutePath(const std::string& path);

// The working folder's path; empty, with the reason in lastSystemError(),
// when the system cannot tell it.
std::string workingFolder();

// Makes `folder` the working folder while it lives, and puts back the one
// before when it ends (however the scope ends).
class WorkingFolderChange {
  public:
    WorkingFolderChange();
    ~WorkingFolderChange();
    WorkingFolderChange(const WorkingFolderChange&) = delete;
    WorkingFolderChange& operator=(const WorkingFolderChange&) = delete;

    // False, with the reason in `why`, when the working folder cannot be
    // kept or `folder` cannot be entered.
    bool enter(const std::string& folder, std::string& why);

    // Stays in the folder entered: nothing is put back.
    void keep();

  private:
    struct Home;
    std::unique_ptr<Home> mHome;
};

#endif
