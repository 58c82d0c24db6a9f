/*
 * Reads whole files into strings, reusing earlier reads while a session is open. Each request
 * passes through the kept files, falls back to the disk, and is reported to the witness either
 * way. The session count, kept files and witness are shared by the whole process without a lock,
 * so calls must not overlap between threads.
 */
#include "datafile.h"

#include <algorithm>
#include <utility>

namespace {

// The files kept by the open sessions: by name, as the file was when read.
struct Kept {
    int sessions = 0;
    ByFileIdentity<std::string> files;
};
Kept kept;

FileReadWitness witness = nullptr;

bool readKept(const std::string& path, std::string& out, HeadTest wanted);
bool readWhole(const std::string& path, std::string& out, HeadTest wanted);

} // namespace

DataFileSession::DataFileSession() {
    ++kept.sessions;
}

DataFileSession::~DataFileSession() {
    // With two sessions open, the inner one's end takes the count from 2 to 1 and keeps the files.
    if (--kept.sessions == 0) {
        kept.files.clear();
    }
}

FileReadWitness setFileReadWitness(FileReadWitness w) {
    return std::exchange(witness, w);
}

bool readDataFile(const std::string& path, std::string& out, HeadTest wanted) {
    const bool read = readKept(path, out, wanted);
    if (witness != nullptr) {
        witness(path, read ? &out : nullptr);
    }
    return read;
}

namespace {

bool readKept(const std::string& path, std::string& out, HeadTest wanted) {
    // A read with a head test neither uses nor fills the kept files, so the test always sees bytes
    // fresh from the disk.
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

bool readWhole(const std::string& path, std::string& out, HeadTest wanted) {
    out.clear();
    PlainFile file(path);
    if (!file.isOpen() || file.size() > kLargestDataFile) {
        return false;
    }
    // The first bytes, before anything is made ready for the rest.
    const size_t size = static_cast<size_t>(file.size());
    char head[16];
    const long long got = file.read(head, std::min(size, sizeof head));
    if (got < 0 || (wanted != nullptr &&
                    !wanted(reinterpret_cast<const uint8_t*>(head), static_cast<size_t>(got)))) {
        return false;
    }
    out.assign(head, static_cast<size_t>(got));
    // For a size of 100, 16 bytes come from the head and 84 are asked for; if only 34 arrive, the
    // result is cut to 50. A file of 16 bytes or fewer needs no second read.
    if (static_cast<size_t>(got) == sizeof head && size > sizeof head) {
        out.resize(size);
        const long long rest = file.read(&out[sizeof head], size - sizeof head);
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
