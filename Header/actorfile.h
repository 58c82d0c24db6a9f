#ifndef JOGO_ACTORFILE_H
#define JOGO_ACTORFILE_H

#include "spritebase.h"
#include "tokenreader.h"

#include <string>

// The player's and the enemies' data files share one way of failing: one line
// on standard error, "<Who>:: <fault>: <file name>", and exit status 1.
class ActorFile {
  public:
    // Reads `file` whole; ends the program with "<who>:: error on file: " if
    // it cannot be read (or is not a regular file).
    ActorFile(const std::string& file, const char* who);

    // The next token; a missing or malformed one ends the program with
    // "<who>:: bad or missing value in file: ".
    std::string word();
    int integer();

    // Reads `count` frame records (image name, state, display time in ms) into
    // `frames`, in file order. A state below `lowestState` or above 6 ends
    // the program with "<who>:: invalid state: ". Call it right after reading
    // the count: afterwards the count is the token at hand, for a fault of
    // the frame list as a whole (no MainSprite frame).
    void readFrames(SpriteBase& frames, int count, int lowestState);

    // Ends the program with "<who>:: <message>: <file name>".
    [[noreturn]] void fail(const char* message);

  private:
    // The whole of `file`, or the program ends with "<who>:: error on file: ".
    static std::string readWhole(const std::string& file, const char* who);
    [[noreturn]] static void fail(const char* who, const char* message, const std::string& file);

    std::string mFile;
    const char* mWho;
    TokenReader mReader;
};

#endif
