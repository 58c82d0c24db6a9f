#ifndef JOGO_STAGE_H
#define JOGO_STAGE_H

#include "npc.h"
#include "wrappers.h"

#include <list>
#include <memory>
#include <string>

// The level: a background image and the roster of enemies with their
// appearance times. The visible 800x600 window starts at the bottom of the
// background and climbs at 0.05 px/ms of the game tick; when it reaches the
// top row the stage has ended. A collision stops the climb for good.
//
// Stage file: the background image's name, the number of enemies, then per
// enemy its file's name, its appearance time (ms after the game starts) and
// two integers that are read and ignored.
//
// A stage file that cannot be read, a background that cannot be loaded or is
// taller than 33367 rows writes one line on standard error and throws. (A
// read watcher may have the stage read on past its background's fault: such
// a stage may have no background, and is only looked at, never played.)
class Stage {
  public:
    explicit Stage(std::string file);
    ~Stage();
    Stage(const Stage&) = delete;
    Stage& operator=(const Stage&) = delete;

    // Scrolls by the ms since the previous call (from tick 0 on the first).
    void calcCurrentSurface(int time);

    // Puts the scroll where it is `stageMs` ms after the stage's start (a row
    // every kScrollMsPerRow ms from the bottom), with tick `now` as the time
    // of the last scroll. Past the stage's length the stage has ended.
    void startAt(int now, int stageMs);

    // The window into the background: x 0, w 800, h 600; y is the background
    // row shown at the top of the screen. Same address for the stage's life.
    GenericRect* getCurrentSurfaceRect() { return &pCurrentSurfaceRect; }
    // Owned by the stage.
    GenericSurface* getBackground() { return pBackground.get(); }
    bool stageEnded() const { return stageDone; }
    // Stops the scroll; nothing restarts it.
    void stop() { mStageSpeed = 0.0f; }
    // The roster, sorted by appearance time (equal times in file order).
    std::list<NPC>& getNPCs() { return mNPCList; }

  private:
    struct FreeBackground {
        void operator()(GenericSurface* s) const { FreeSurface(s); }
    };

    GenericRect pCurrentSurfaceRect;
    int mLastDrawTime;
    std::unique_ptr<GenericSurface, FreeBackground> pBackground;
    float mCurrentPixel;
    bool stageDone;
    std::list<NPC> mNPCList;
    float mStageSpeed;
};

// How long a stage with a background `backgroundHeight` rows tall lasts, in
// ms of stage time: the time the scroll takes to bring the background's top
// row to the top of the screen (a row every kScrollMsPerRow ms), 0 for a
// background no taller than the screen.
long long stageLengthMs(int backgroundHeight);

#endif
