/*
 * Each further change restarts the settle time, so a burst of saves fires once.
 */
#include "stagewatch.h"

bool StageWatch::changed(Clock::time_point now) {
    if (mFiles.changed()) {
        mPending = true;
        mLastChange = now;
    }
    if (mPending && now - mLastChange >= mSettle) {
        mPending = false;
        return true;
    }
    return false;
}
