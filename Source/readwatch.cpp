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

void useNamedFile(eNamedFile kind, const std::string& name, int number,
                  const std::function<GenericSurface*()>& use) {
    if (current != nullptr) {
        current->named(kind, name, number, use);
    } else {
        use();
    }
}
