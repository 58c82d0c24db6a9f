#include "actorfile.h"

#include "datafile.h"
#include "fatal.h"

#include <iostream>

ActorFile::ActorFile(const std::string& file, const char* who)
    : mFile(file), mWho(who), mReader(mStream) {
    std::string text;
    if (!readDataFile(file, text)) {
        fail("error on file");
    }
    mStream.str(text);
}

std::string ActorFile::word() {
    std::string token;
    if (mReader.word(token) != TokenReader::eRead) {
        fail("bad or missing value in file");
    }
    return token;
}

int ActorFile::integer() {
    int value = 0;
    if (mReader.integer(value) != TokenReader::eRead) {
        fail("bad or missing value in file");
    }
    return value;
}

void ActorFile::readFrames(SpriteBase& frames, int count, int lowestState) {
    for (int i = 0; i < count; ++i) {
        const std::string sprite_file = word();
        const int state = integer();
        const int delay = integer();
        if (state < lowestState || state >= kActorStateCount) {
            fail("invalid state");
        }
        frames.addSprite(sprite_file, state, delay);
    }
}

void ActorFile::fail(const char* message) {
    fatalError(std::cerr, std::string(mWho) + ":: " + message + ": " + mFile);
}
