/*
 * Turns the text of one data file into checked values and frames. The constructor loads the whole
 * text into the token reader; the later calls consume it front to back, so they must be made in
 * file order. Faults found here go through fail().
 */
#include "actorfile.h"

#include "datafile.h"
#include "fatal.h"
#include "readwatch.h"

#include <iostream>

ActorFile::ActorFile(const std::string& file, const char* who)
    : mFile(file), mWho(who), mReader(file, readWhole(file, who)) {}

// Runs while the constructor is still initialising mReader, so it gets its names as arguments.
std::string ActorFile::readWhole(const std::string& file, const char* who) {
    std::string text;
    if (!readDataFile(file, text)) {
        fail(who, "error on file", file);
    }
    return text;
}

FieldValues ActorFile::values(FieldList fields) {
    FieldValues read;
    if (readFields(mReader, fields, read) != TokenReader::eRead) {
        fail("bad or missing value in file");
    }
    return read;
}

int ActorFile::count(const DataLayout& layout) {
    const int count = values(FieldList(layout.count)).number(0);
    if (count <= 0) {
        fail(layout.countFault);
    }
    return count;
}

void ActorFile::readFrames(SpriteBase& frames, int count, const DataLayout& layout) {
    // Holds the count's offset only if count() was the last read.
    const size_t countToken = mReader.tokenStart();
    for (int i = 0; i < count; ++i) {
        const FieldValues frame = values(kFrameRecord);
        const std::string& sprite_file = frame.word(kFrameImage);
        const int state = frame.number(kFrameState);
        const int delay = frame.number(kFrameDelay);
        // values() has read the whole record, leaving the delay at hand; pointAt moves the fault
        // back to the state.
        if (state < layout.lowestState || state >= kActorStateCount) {
            mReader.pointAt(frame.start(kFrameState));
            fail("invalid state");
        }
        // An image that does not load is the fault of its name.
        mReader.pointAt(frame.start(kFrameImage));
        useNamedFile(eNamedFile::Frame, sprite_file, state, [&] {
            frames.addSprite(sprite_file, state, delay);
            return frames.getSurface(state, frames.getStepCount(state) - 1);
        });
    }
    // A fault the caller raises before its next read is then placed at the count.
    mReader.pointAt(countToken);
}

void ActorFile::fail(const char* message) {
    fail(mWho, message, mFile);
}

void ActorFile::fail(const char* who, const char* message, const std::string& file) {
    fatalError(std::cerr, std::string(who) + ":: " + message + ": " + file);
}
