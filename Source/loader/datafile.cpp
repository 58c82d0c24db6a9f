#include "datafile.h"

#include <algorithm>
#include <cerrno>
#include <fcntl.h>
#include <time.h>
#include <unistd.h>

namespace {

// Closes the descriptor on every way out.
struct Descriptor {
    int fd;
    ~Descriptor() {
        if (fd >= 0) {
            close(fd);
        }
    }
};

// Reads up to `size` bytes into `to`; the count read, or -1 on an error.
// Fewer than asked only at the end of the file.
ssize_t readFully(int fd, char* to, size_t size) {
    size_t done = 0;
    while (done < size) {
        const ssize_t n = read(fd, to + done, size - done);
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
    return static_cast<ssize_t>(done);
}

// The files kept by the open sessions: by name, as the file was when read.
struct Kept {
    int sessions = 0;
    ByFileIdentity<std::string> files;
};
Kept kept;

bool readWhole(const std::string& path, std::string& out, HeadTest wanted);

} // namespace

bool FileIdentity::operator==(const FileIdentity& o) const {
    return device == o.device && inode == o.inode && size == o.size &&
           modified.tv_sec == o.modified.tv_sec && modified.tv_nsec == o.modified.tv_nsec &&
           changed.tv_sec == o.changed.tv_sec && changed.tv_nsec == o.changed.tv_nsec;
}

bool settledIdentity(const std::string& path, FileIdentity& out) {
    struct stat s;
    struct timespec now;
    if (stat(path.c_str(), &s) != 0 || !S_ISREG(s.st_mode) ||
        clock_gettime(CLOCK_REALTIME, &now) != 0 || s.st_ctim.tv_sec + 1 >= now.tv_sec) {
        return false;
    }
    out = {s.st_dev, s.st_ino, s.st_size, s.st_mtim, s.st_ctim};
    return true;
}

DataFileSession::DataFileSession() {
    ++kept.sessions;
}

DataFileSession::~DataFileSession() {
    if (--kept.sessions == 0) {
        kept.files.clear();
    }
}

bool readDataFile(const std::string& path, std::string& out, HeadTest wanted) {
    if (kept.sessions == 0 || wanted != nullptr) {
        return readWhole(path, out, wanted);
    }
    ByFileIdentity<std::string>::Seen seen;
    if (const std::string* known = kept.files.find(path, seen)) {
        out = *known;
        return true;
    }
    if (!readWhole(path, out, nullptr)) {
        return false;
    }
    kept.files.keep(path, seen, out);
    return true;
}

namespace {

bool readWhole(const std::string& path, std::string& out, HeadTest wanted) {
    out.clear();
    // O_NONBLOCK: opening a FIFO for reading would otherwise wait for a writer.
    Descriptor file{open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC)};
    struct stat info;
    if (file.fd < 0 || fstat(file.fd, &info) != 0 || !S_ISREG(info.st_mode) ||
        static_cast<unsigned long long>(info.st_size) > kLargestDataFile) {
        return false;
    }
    // The first bytes, before anything is made ready for the rest.
    const size_t size = static_cast<size_t>(info.st_size);
    char head[16];
    const ssize_t got = readFully(file.fd, head, std::min(size, sizeof head));
    if (got < 0 || (wanted != nullptr &&
                    !wanted(reinterpret_cast<const uint8_t*>(head), static_cast<size_t>(got)))) {
        return false;
    }
    out.assign(head, static_cast<size_t>(got));
    if (static_cast<size_t>(got) == sizeof head && size > sizeof head) {
        out.resize(size);
        const ssize_t rest = readFully(file.fd, &out[sizeof head], size - sizeof head);
        if (rest < 0) {
            out.clear();
            return false;
        }
        // A file that grew while we read it is read as far as its size said.
        out.resize(sizeof head + static_cast<size_t>(rest));
    }
    return true;
}

} // namespace
