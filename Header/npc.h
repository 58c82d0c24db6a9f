#ifndef JOGO_NPC_H
#define JOGO_NPC_H

#include "actor.h"

#include <memory>
#include <string>

// An enemy. It reads its frames from its enemy file, waits just above the top
// edge at a random column until the controller brings it out at its
// appearance time, then falls straight down at 0.3 px/ms, past the bottom of
// the window and on, until a collision stops it.
//
// Enemy file: seven leading values (a word, a word, an integer, a word, the
// attack interval in ms, an integer, the health), a frame count (> 0), then
// per frame an image name, the state (1..6) and its display time in ms. It
// must give at least one MainSprite frame. A bad file ends the program with
// one line on standard error naming it.
//
// Copies share one frame table; the last copy to go frees it.
class NPC : public Actor {
  public:
    // `time` is the appearance time in ms since the controller started.
    NPC(std::string npc_file, int time);

    // True when `time` (ms since the controller started) is strictly past
    // the appearance time.
    bool mayAppear(int time) const { return mAppearTime < time; }
    bool isOut() const { return mIsOut; }
    void goOut() { mIsOut = true; }
    int getAppearTime() const { return mAppearTime; }
    // Earlier appearance first; equal times are not ordered.
    bool operator<(const NPC& n) const { return mAppearTime < n.getAppearTime(); }

    // Brings the enemy out as if it had come out at its appearance time and
    // fallen ever since, `stageMs` ms after the controller started; its clock
    // runs from tick `now`. Nothing collides on the way.
    void placeInFlight(int stageMs, int now);

    // Moves and animates at game tick `time` (ms). The first call after the
    // enemy comes out only starts its clock. Only while drawable.
    void updatePosition(int time) override;

    // True once `time` lies strictly more than the attack interval after the
    // last attack. Asks only; changes nothing.
    bool shoot(int time) const;

  private:
    int mAppearTime;
    bool mIsOut;
    int mAttackInterval;
    int mLastAttackTime;
    std::shared_ptr<SpriteBase> mFrames; // pSprite borrows it
};

#endif
