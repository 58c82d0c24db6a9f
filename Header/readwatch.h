#ifndef JOGO_READWATCH_H
#define JOGO_READWATCH_H

// Someone watching the data readers at work: a checker of stage folders,
// which wants every fault of every file where the game stops at the first.
// The game installs no watcher, and then nothing here changes what it does.

#include "wrappers.h"

#include <functional>
#include <iosfwd>
#include <string>

// What kind of file the file at hand names.
enum class eNamedFile {
    Background, // the stage's background image
    EnemyFile,  // an enemy file of the stage's roster
    Frame       // a frame image of a player or enemy file
};

class ReadWatcher {
  public:
    virtual ~ReadWatcher() = default;

    // A fault line, with the stream the game writes it to, before the game
    // writes it and stops. The watcher throws: that stops the reading at
    // hand (TokenReader::innermost() says where it was). If it returned, the
    // game would go on to write the line and stop as always.
    virtual void fault(std::ostream& stream, const std::string& line) = 0;

    // The file at hand names `name`: a background; an enemy file, `number`
    // being its appearance time (ms); a frame, `number` being its state.
    // `use` loads it and takes it in (into the stage, the roster or the frame
    // table) and returns the image it loaded (null for an enemy file). The
    // game calls `use`. A watcher may call it or not, and may catch a fault
    // that stops it: the file at hand is then read on without it.
    virtual void named(eNamedFile kind, const std::string& name, int number,
                       const std::function<GenericSurface*()>& use) = 0;
};

// Installs `watcher` (null: none, the game's own way) and returns the one it
// replaces. The watcher is borrowed.
ReadWatcher* setReadWatcher(ReadWatcher* watcher);

// For the readers: hands a fault line to the watcher, which throws. Returns
// when there is none; the caller then stops the game's way.
void watchFault(std::ostream& stream, const std::string& line);

// The watcher installed, or null (the game's own way).
ReadWatcher* readWatcher();

// For the readers: uses a file that the file at hand names, through the
// watcher when there is one. Without one, `use` is called here, directly
// (not through a std::function): the game's own loading reaches its images
// through direct calls only, which the browser build needs to let the page
// run while it decodes a large one (imagedecode.h, decodeImage).
template <typename Use>
void useNamedFile(eNamedFile kind, const std::string& name, int number, Use&& use) {
    if (ReadWatcher* watcher = readWatcher()) {
        watcher->named(kind, name, number, std::function<GenericSurface*()>(std::ref(use)));
    } else {
        use();
    }
}

#endif
