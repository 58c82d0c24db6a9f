/*
 * Holds the one current watcher for the whole program; with none set, a fault passed to watchFault
 * is dropped.
 */
#include "readwatch.h"

#include <utility>

namespace {

ReadWatcher* current = nullptr;

} // namespace

ReadWatcher* setReadWatcher(ReadWatcher* watcher) {
    return std::exchange(current, watcher);
}

void watchFault(std::ostream& stream, const std::string& line) {
    if (current != nullptr) {
        current->fault(stream, line);
    }
}

ReadWatcher* readWatcher() {
    return current;
}
