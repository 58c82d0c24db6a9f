/*
 * Reads the time through a replaceable source; setting null restores platformTicks.
 */
#include "gameclock.h"

#include "frameloop.h"

#include <utility>

namespace {

TickSource currentSource = platformTicks;

} // namespace

int gameTick() {
    return currentSource();
}

TickSource setTickSource(TickSource source) {
    return std::exchange(currentSource, source != nullptr ? source : platformTicks);
}
