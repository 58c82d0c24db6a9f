/*
 * Holds the one watcher in force for the whole program; setting another hands back the previous
 * one, for the caller to restore.
 */
#include "readwatch.h"

namespace {

ReadWatcher* current = nullptr;

} // namespace

ReadWatcher* setReadWatcher(ReadWatcher* watcher) {
    ReadWatcher* previous = current;
    current = watcher;
    return previous;
}

void watchFault(std::ostream& stream, const std::string& line) {
    if (current != nullptr) {
        current->fault(stream, line);
    }
}

ReadWatcher* readWatcher() {
    return current;
}
