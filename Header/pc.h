#ifndef JOGO_PC_H
#define JOGO_PC_H

#include "actor.h"

#include <memory>
#include <string>

// The ship the player steers. It reads its frames from the player file,
// starts centred with its top edge on the bottom of the 800x600 window, moves
// by the velocity the controller gives it and is held inside the window until
// the stage is over; then it may leave through the top.
//
// Player file: a frame count (> 0), then per frame an image name, the state
// (0..6) whose list gets it and its display time in ms. It must give at least
// one MainSprite frame. A bad file ends the program with one line on
// standard error naming it.
class PC : public Actor {
  public:
    explicit PC(std::string pc_file);
    ~PC() override;
    PC(const PC&) = delete;
    PC& operator=(const PC&) = delete;

    // Moves, holds inside the window and animates, at game tick `time` (ms).
    // Only while drawable: the bounds come from the current frame's size.
    void updatePosition(int time) override;

    // From now on the top edge no longer holds the ship. Never undone.
    void stageOver();
    bool isStageOver() const { return mStageOver; }

    // The first flying frame, which every player file has: the ship as the
    // window's icon shows it. Owned by the player.
    GenericSurface* shipFrame() { return pSprite->getSurface(MainSprite, 0); }

  private:
    std::unique_ptr<SpriteBase> mFrames; // pSprite borrows it
    bool mStageOver;
};

#endif
