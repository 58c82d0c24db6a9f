/*
 * Serves the game's tick from a replaceable source.
 */
#include "gameclock.h"

#include "frameloop.h"

namespace {

TickSource currentSource = platformTicks;

} // namespace

int gameTick() {
    return currentSource();
}

TickSource setTickSource(TickSource source) {
    const TickSource previous = currentSource;
    // Null restores platformTicks, so gameTick always has a callee.
    currentSource = source != nullptr ? source : platformTicks;
    return previous;
}
