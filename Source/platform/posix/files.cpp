// Files and folders through POSIX calls (files.h): Linux, and the browser
// build, whose file system emscripten gives the same calls.
#include "files.h"

#include <cerrno>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

namespace {

// A name with a zero byte in it would be cut there by the system.
bool usable(const std::string& path) {
    return path.find('\0') == std::string::npos;
}

int64_t nanoseconds(const struct timespec& t) {
    // The cast comes first so that the product is taken in 64 bits even where time_t is narrower:
    // 2 s and 5 ns give 2000000005.
    return static_cast<int64_t>(t.tv_sec) * 1000000000 + t.tv_nsec;
}

int clockAhead = 0; // seconds; setFileClockAhead

} // namespace

// Any later call that fails may overwrite errno, so ask for the words straight after the failure.
std::string lastSystemError() {
    return std::strerror(errno);
}

bool FileIdentity::operator==(const FileIdentity& o) const {
    return device == o.device && inode == o.inode && size == o.size && modified == o.modified &&
           changed == o.changed;
}

bool settledIdentity(const std::string& path, FileIdentity& out) {
    struct stat s;
    struct timespec now;
    // Whole seconds are compared and the fractions dropped. A file changed at second 100 is
    // refused while the clock reads 101 and accepted from 102, so more than a second has passed
    // whatever the fractions. A change time ahead of the clock is refused too.
    if (!usable(path) || stat(path.c_str(), &s) != 0 || !S_ISREG(s.st_mode) ||
        clock_gettime(CLOCK_REALTIME, &now) != 0 ||
        s.st_ctim.tv_sec + 1 >= now.tv_sec + clockAhead) {
        return false;
    }
    // The values follow the order in which FileIdentity declares its fields.
    out = {static_cast<uint64_t>(s.st_dev), static_cast<uint64_t>(s.st_ino),
           static_cast<uint64_t>(s.st_size), nanoseconds(s.st_mtim), nanoseconds(s.st_ctim)};
    return true;
}

int setFileClockAhead(int seconds) {
    const int before = clockAhead;
    clockAhead = seconds;
    return before;
}

PlainFile::PlainFile(const std::string& path) {
    if (!usable(path)) {
        return;
    }
    // O_NONBLOCK: opening a FIFO for reading would otherwise wait for a writer.
    const int fd = open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    struct stat info;
    // The check is made on the open descriptor, not on the path, so it holds for the very file
    // that is read even if the name is replaced meanwhile. Any refusal leaves mHandle at kClosed.
    if (fd >= 0 && fstat(fd, &info) == 0 && S_ISREG(info.st_mode) && info.st_size >= 0) {
        mHandle = fd;
        mSize = static_cast<uint64_t>(info.st_size);
    } else if (fd >= 0) {
        close(fd);
    }
}

PlainFile::~PlainFile() {
    if (isOpen()) {
        close(static_cast<int>(mHandle));
    }
}

long long PlainFile::read(char* to, size_t size) {
    size_t done = 0;
    while (done < size) {
        // One call may bring fewer bytes than asked, so the loop goes on from `done`: of 10 bytes,
        // 6 may come first and then 4.
        const ssize_t n = ::read(static_cast<int>(mHandle), to + done, size - done);
        if (n < 0 && errno == EINTR) {
            continue;
        }
        if (n < 0) {
            return -1;
        }
        if (n == 0) {
            break; // the file shrank while we read it: keep what is there
        }
        done += static_cast<size_t>(n);
    }
    return static_cast<long long>(done);
}

WrittenFile::WrittenFile(const std::string& path) {
    if (!usable(path)) {
        // No system call has failed here, so errno is set by hand for lastSystemError.
        errno = EINVAL;
        return;
    }
    // O_NONBLOCK: a FIFO with no reader must not hold the game up.
    const int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_NONBLOCK | O_NOCTTY | O_CLOEXEC, 0644);
    struct stat info;
    // The file is emptied only once it is known to be a regular one, which is why open is not
    // given O_TRUNC.
    if (fd >= 0 && fstat(fd, &info) == 0 && S_ISREG(info.st_mode) && ftruncate(fd, 0) == 0) {
        mHandle = fd;
    } else if (fd >= 0) {
        // errno is saved because close may change it.
        const int kept = S_ISREG(info.st_mode) ? errno : EISDIR;
        close(fd);
        errno = kept;
    }
}

WrittenFile::~WrittenFile() {
    if (isOpen()) {
        close(static_cast<int>(mHandle));
    }
}

bool WrittenFile::write(const char* data, size_t size) {
    size_t done = 0;
    while (done < size) {
        const ssize_t n = ::write(static_cast<int>(mHandle), data + done, size - done);
        if (n < 0 && errno == EINTR) {
            continue;
        }
        // Zero counts as failure too, or the loop might never end. What earlier rounds wrote stays
        // in the file.
        if (n <= 0) {
            return false;
        }
        done += static_cast<size_t>(n);
    }
    return true;
}

ePathKind pathKind(const std::string& path) {
    struct stat st;
    if (!usable(path) || stat(path.c_str(), &st) != 0) {
        return ePathKind::Missing;
    }
    return S_ISREG(st.st_mode)   ? ePathKind::File
           : S_ISDIR(st.st_mode) ? ePathKind::Folder
                                 : ePathKind::Other;
}

bool pathExists(const std::string& path) {
    struct stat st;
    // lstat looks at the link itself: a link to nothing exists here, while pathKind, which follows
    // it, says Missing.
    return usable(path) && lstat(path.c_str(), &st) == 0;
}

bool namedExactly(const std::string& /*path*/) {
    return true;
}

ExactNamesOnly::ExactNamesOnly() = default;

ExactNamesOnly::~ExactNamesOnly() = default;

bool forEachEntry(const std::string& folder, size_t most,
                  const std::function<bool(const std::string&)>& each) {
    DIR* dir = usable(folder) ? opendir(folder.c_str()) : nullptr;
    if (dir == nullptr) {
        return false;
    }
    size_t seen = 0;
    while (const dirent* entry = readdir(dir)) {
        // Copied, since the next readdir may reuse the entry's memory.
        const std::string name = entry->d_name;
        if (name == "." || name == "..") {
            continue;
        }
        // The count is tested after the call: with `most` 3, the third name is still handed over
        // and is the last.
        if (!each(name) || ++seen >= most) {
            break;
        }
    }
    closedir(dir);
    return true;
}

bool isAbsolutePath(const std::string& path) {
    return !path.empty() && path[0] == '/';
}

std::string workingFolder() {
    char cwd[4096];
    // A path that does not fit the buffer with its closing zero makes getcwd fail, which gives the
    // empty string.
    return getcwd(cwd, sizeof cwd) == nullptr ? std::string() : std::string(cwd);
}

// The starting folder is held as an open descriptor, so the way back does not depend on its path,
// which may be renamed meanwhile.
struct WorkingFolderChange::Home {
    int fd;
    ~Home() { close(fd); }
};

WorkingFolderChange::WorkingFolderChange() = default;

WorkingFolderChange::~WorkingFolderChange() {
    if (mHome && fchdir(mHome->fd) != 0) {
        // Nowhere better to be: the caller's directory is gone.
    }
}

void WorkingFolderChange::keep() {
    // Closes the descriptor; with mHome null the destructor changes nothing.
    mHome.reset();
}

bool WorkingFolderChange::enter(const std::string& folder, std::string& why) {
    // Only the first enter records the folder to return to, so after several the destructor still
    // goes back to where the first began.
    if (!mHome) {
        const int home = open(".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        if (home < 0) {
            why = "cannot open the working directory: " + lastSystemError();
            return false;
        }
        mHome = std::make_unique<Home>();
        mHome->fd = home;
    }
    if (!usable(folder) || chdir(folder.c_str()) != 0) {
        why = "cannot enter " + folder + ": " + (usable(folder) ? lastSystemError() : "bad name");
        return false;
    }
    return true;
}
