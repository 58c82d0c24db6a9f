#include "datafile.h"

#include <algorithm>
#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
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

} // namespace

bool readDataFile(const std::string& path, std::string& out, HeadTest wanted) {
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
