#ifndef JOGO_CONTROL_H
#define JOGO_CONTROL_H

#include "npc.h"
#include "pc.h"
#include "projectile.h"
#include "stage.h"

#include <list>
#include <memory>
#include <vector>

// The game logic. It loads the stage from "data/fase1.txt" and the player
// from "data/pc_1.txt" (relative to the working directory), takes the
// steering from a direction mask and runs one tick per frame: release the
// enemies whose time has come, move everything, explode player and enemy on
// contact, scroll the stage. It reads the game clock once per tick, from
// gameTick(); it draws nothing.
class Control {
  public:
    // Loads everything and starts the stage clock. A stage that cannot be
    // built ends the program with "Exception during stage creation".
    Control();
    ~Control();
    // Takes a stage and a player already loaded, and starts the stage clock.
    // Nothing here ends the program: whoever loaded them chose how faults end.
    Control(std::unique_ptr<Stage> stage, std::unique_ptr<PC> player);
    Control(const Control&) = delete;
    Control& operator=(const Control&) = delete;

    // Direction mask bits: 1 right, 2 left, 4 up, 8 down. Sets the first
    // player's velocity; once the stage has ended the keys no longer count
    // and the ship flies up and away.
    void doEvents(unsigned int mask);
    // One tick.
    void doLogic();

    // Starts the stage as it would be `stageMs` ms after its start (>= 0),
    // at the current game tick: the scroll at its row, every enemy due
    // earlier out and where its fall has taken it, the player untouched, no
    // collision on the way. Stage time keeps counting from the start, so
    // later release lines give the stage's own times. The skipped enemies'
    // release lines are not written: they did not come out on screen.
    void startAt(int stageMs);

    Stage* getStage() { return mStage.get(); }
    std::vector<PC*>* getPCs() { return &mPCs; }
    std::list<NPC>& getNPCs() { return mStage->getNPCs(); }

  private:
    friend struct ControlTestPeer;

    void testNewActors();
    // Where enemies would fire; as yet it only looks. The tick does not run it.
    void testNewProjectiles();
    void updateCoords();
    void testCollisions();
    // Where finished actors and shots would be retired; as yet it only looks.
    // The tick does not run it.
    void cleanUp();
    void updateStage();

    std::unique_ptr<Stage> mStage;
    std::vector<PC*> mPCs; // owned
    std::list<Projectile> mProjectiles;
    int mBeginTick;
    int mGameTick;
    int mCurrentStage;
};

#endif
