// Watching the stage's files on Linux (filewatch.h): inotify on the
// folders on the way to each file, not on the files themselves, so that an
// editor that saves by writing a new file and renaming it over the old one,
// or a folder replaced as a whole, is seen the same as a file written in
// place. Asking costs one non-blocking read when nothing happened.
#include "filewatch.h"

#include <map>
#include <set>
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

struct FileWatch::System {
    int fd = inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
    std::map<int, std::string> folders; // watch descriptor -> folder ("." for the stage's)
    std::set<std::string> files;        // normalised names
    std::set<std::string> ways;         // every folder on the way to a file

    ~System() {
        if (fd >= 0) {
            close(fd);
        }
    }

    void addFolder(const std::string& folder) {
        const int wd = inotify_add_watch(fd, folder.c_str(), kEvents);
        if (wd >= 0) {
            folders[wd] = folder; // the same folder again gives the same descriptor
        }
        // A folder that is missing now is seen when the folder above it changes.
    }

    bool concerns(const std::string& path) const {
        return files.count(path) != 0 || ways.count(path) != 0;
    }
};

FileWatch::FileWatch() : mSystem(std::make_unique<System>()) {}

FileWatch::~FileWatch() = default;

bool FileWatch::ok() const {
    return mSystem->fd >= 0;
}

void FileWatch::watch(const std::vector<std::string>& files) {
    if (!ok()) {
        return;
    }
    for (const std::string& file : files) {
        std::string path = normalise(file);
        if (path.empty() || path == "/") {
            continue;
        }
        mSystem->files.insert(path);
        // Every folder on the way, so that a folder removed, replaced or
        // renamed is seen too.
        for (std::string folder = folderOf(path);; folder = folderOf(folder)) {
            mSystem->ways.insert(folder);
            if (folder == "." || folder == "/") {
                break;
            }
        }
    }
    // All of them again: a folder that came back since needs a new watch.
    for (const std::string& folder : mSystem->ways) {
        mSystem->addFolder(folder);
    }
}

bool FileWatch::changed() {
    if (!ok()) {
        return false;
    }
    bool relevant = false;
    alignas(inotify_event) char buffer[8192];
    for (;;) {
        const ssize_t n = read(mSystem->fd, buffer, sizeof buffer);
        if (n <= 0) {
            break; // EAGAIN: nothing more; anything else: nothing to read now
        }
        for (ssize_t at = 0; at < n;) {
            const auto* event = reinterpret_cast<const inotify_event*>(buffer + at);
            at += static_cast<ssize_t>(sizeof(inotify_event) + event->len);
            if (event->mask & IN_Q_OVERFLOW) {
                relevant = true; // events were lost: anything may have changed
            } else if (event->mask & IN_IGNORED) {
                mSystem->folders.erase(event->wd);
            } else {
                const auto folder = mSystem->folders.find(event->wd);
                if (folder == mSystem->folders.end()) {
                    continue;
                }
                if (event->len == 0) {
                    relevant = true; // the watched folder itself went or moved
                } else {
                    const std::string& f = folder->second;
                    const std::string name = event->name;
                    relevant = mSystem->concerns(f == "."   ? name
                                                 : f == "/" ? "/" + name
                                                            : f + "/" + name) ||
                               relevant;
                }
            }
        }
    }
    return relevant;
}
