/*
 * Reads an actor's data file and reports its faults under the caller's label. The whole text is
 * loaded first, then taken token by token through mReader, and readFrames turns the frame records
 * into sprites. Reads that fail all end in fatalError, so the reader's token at hand must be the
 * one to blame.
 */
#include "actorfile.h"

#include "datafile.h"
#include "fatal.h"
#include "readwatch.h"

#include <iostream>

ActorFile::ActorFile(const std::string& file, const char* who)
    : mFile(file), mWho(who), mReader(file, readWhole(file, who)) {}

std::string ActorFile::readWhole(const std::string& file, const char* who) {
    std::string text;
    if (!readDataFile(file, text)) {
        fail(who, "error on file", file);
    }
    return text;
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
    // The count must be the token read last, as its place is taken from there.
    const size_t countToken = mReader.tokenStart();
    for (int i = 0; i < count; ++i) {
        const std::string sprite_file = word();
        const size_t imageToken = mReader.tokenStart();
        const int state = integer();
        const size_t stateToken = mReader.tokenStart();
        const int delay = integer();
        if (state < lowestState || state >= kActorStateCount) {
            // The delay has been read since, so the reader is turned back to the state.
            mReader.pointAt(stateToken);
            fail("invalid state");
        }
        // An image that does not load is the fault of its name.
        mReader.pointAt(imageToken);
        useNamedFile(eNamedFile::Frame, sprite_file, state, [&] {
            frames.addSprite(sprite_file, state, delay);
            // The frame just added is the state's last, hence the count less one.
            return frames.getSurface(state, frames.getStepCount(state) - 1);
        });
    }
    // Until the next read, a later fault concerns the frames as a whole and is placed at their
    // count.
    mReader.pointAt(countToken);
}

void ActorFile::fail(const char* message) {
    fail(mWho, message, mFile);
}

void ActorFile::fail(const char* who, const char* message, const std::string& file) {
    fatalError(std::cerr, std::string(who) + ":: " + message + ": " + file);
}
