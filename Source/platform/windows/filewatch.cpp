// Watching the stage's files on Windows (filewatch.h): a look at
// each file's size and times, and whether it is there, at most ten times a
// second. A save by renaming, a file removed or a folder on its way replaced
// all change what the look finds.
#include "filewatch.h"
#include "windows/wide.h"

#include <windows.h>

#include <chrono>
#include <map>

namespace {

struct Look {
    bool there = false;
    uint64_t size = 0;
    uint64_t written = 0;
    uint64_t created = 0;
    bool operator!=(const Look& o) const {
        return there != o.there || size != o.size || written != o.written || created != o.created;
    }
};

uint64_t ticks(const FILETIME& t) {
    return (static_cast<uint64_t>(t.dwHighDateTime) << 32) | t.dwLowDateTime;
}

Look lookAt(const std::string& file) {
    Look look;
    WIN32_FILE_ATTRIBUTE_DATA data;
    if (usableName(file) &&
        GetFileAttributesExW(wideName(file).c_str(), GetFileExInfoStandard, &data)) {
        look = {true, (static_cast<uint64_t>(data.nFileSizeHigh) << 32) | data.nFileSizeLow,
                ticks(data.ftLastWriteTime), ticks(data.ftCreationTime)};
    }
    return look;
}

constexpr auto kEvery = std::chrono::milliseconds(100);

} // namespace

struct FileWatch::System {
    std::map<std::string, Look> files;
    std::chrono::steady_clock::time_point lastLook{};
};

FileWatch::FileWatch() : mSystem(std::make_unique<System>()) {}

FileWatch::~FileWatch() = default;

bool FileWatch::ok() const {
    return true;
}

void FileWatch::watch(const std::vector<std::string>& files) {
    for (const std::string& file : files) {
        // A file already watched keeps what it was last seen as: a change
        // since is still a change.
        mSystem->files.emplace(file, lookAt(file));
    }
}

bool FileWatch::changed() {
    const auto now = std::chrono::steady_clock::now();
    if (now - mSystem->lastLook < kEvery) {
        return false;
    }
    mSystem->lastLook = now;
    bool changed = false;
    for (auto& [file, seen] : mSystem->files) {
        const Look look = lookAt(file);
        if (look != seen) {
            seen = look;
            changed = true;
        }
    }
    return changed;
}
