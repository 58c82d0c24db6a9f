#include "stagewatch.h"

#include <cerrno>
#include <sys/inotify.h>
#include <unistd.h>

namespace {

// What happens to a file or folder inside a watched folder that may change
// what the stage reads: written, created, removed, renamed in or out.
constexpr uint32_t kEvents = IN_MODIFY | IN_CLOSE_WRITE | IN_ATTRIB | IN_CREATE | IN_DELETE |
                             IN_MOVED_FROM | IN_MOVED_TO | IN_DELETE_SELF | IN_MOVE_SELF |
                             IN_ONLYDIR;

// "data//img/./a.png" -> "data/img/a.png"; "./x" -> "x"; "/a/b" stays absolute.
std::string normalise(const std::string& path) {
    std::string out;
    size_t i = 0;
    if (!path.empty() && path[0] == '/') {
        out = "/";
    }
    while (i <= path.size()) {
        size_t slash = path.find('/', i);
        if (slash == std::string::npos) {
            slash = path.size();
        }
        const std::string part = path.substr(i, slash - i);
        if (!part.empty() && part != ".") {
            if (!out.empty() && out.back() != '/') {
                out += '/';
            }
            out += part;
        }
        i = slash + 1;
    }
    return out;
}

// The folder a normalised name lies in: "." for the stage folder itself.
std::string folderOf(const std::string& path) {
    const size_t slash = path.find_last_of('/');
    if (slash == std::string::npos) {
        return ".";
    }
    return slash == 0 ? "/" : path.substr(0, slash);
}

} // namespace

StageWatch::StageWatch(Clock::duration settle)
    : mFd(inotify_init1(IN_NONBLOCK | IN_CLOEXEC)), mSettle(settle) {}

StageWatch::~StageWatch() {
    if (mFd >= 0) {
        close(mFd);
    }
}

void StageWatch::addFolder(const std::string& folder) {
    const int wd = inotify_add_watch(mFd, folder.c_str(), kEvents);
    if (wd >= 0) {
        mFolders[wd] = folder; // the same folder again gives the same descriptor
    }
    // A folder that is missing now is seen when the folder above it changes.
}

void StageWatch::watch(const std::vector<std::string>& files) {
    if (mFd < 0) {
        return;
    }
    for (const std::string& file : files) {
        std::string path = normalise(file);
        if (path.empty() || path == "/") {
            continue;
        }
        mFiles.insert(path);
        // Every folder on the way, so that a folder removed, replaced or
        // renamed is seen too.
        for (std::string folder = folderOf(path);; folder = folderOf(folder)) {
            mWays.insert(folder);
            if (folder == "." || folder == "/") {
                break;
            }
        }
    }
    // All of them again: a folder that came back since needs a new watch.
    for (const std::string& folder : mWays) {
        addFolder(folder);
    }
}

bool StageWatch::concerns(const std::string& path) const {
    return mFiles.count(path) != 0 || mWays.count(path) != 0;
}

bool StageWatch::changed(Clock::time_point now) {
    if (mFd < 0) {
        return false;
    }
    alignas(inotify_event) char buffer[8192];
    for (;;) {
        const ssize_t n = read(mFd, buffer, sizeof buffer);
        if (n <= 0) {
            break; // EAGAIN: nothing more; anything else: nothing to read now
        }
        for (ssize_t at = 0; at < n;) {
            const auto* event = reinterpret_cast<const inotify_event*>(buffer + at);
            at += static_cast<ssize_t>(sizeof(inotify_event) + event->len);
            bool relevant = false;
            if (event->mask & IN_Q_OVERFLOW) {
                relevant = true; // events were lost: anything may have changed
            } else if (event->mask & IN_IGNORED) {
                mFolders.erase(event->wd);
            } else {
                const auto folder = mFolders.find(event->wd);
                if (folder == mFolders.end()) {
                    continue;
                }
                if (event->len == 0) {
                    relevant = true; // the watched folder itself went or moved
                } else {
                    const std::string& f = folder->second;
                    const std::string name = event->name;
                    relevant = concerns(f == "." ? name : f == "/" ? "/" + name : f + "/" + name);
                }
            }
            if (relevant) {
                mPending = true;
                mLastChange = now;
            }
        }
    }
    if (mPending && now - mLastChange >= mSettle) {
        mPending = false;
        return true;
    }
    return false;
}
