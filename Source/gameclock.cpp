#include "gameclock.h"

#include "platform.h"

namespace {

TickSource currentSource = platformTicks;

} // namespace

int gameTick() {
    return currentSource();
}

void setTickSource(TickSource source) {
    currentSource = source != nullptr ? source : platformTicks;
}
