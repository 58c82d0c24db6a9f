/*
 * Drives an actor with hand-picked tick values and checks how it moves, animates and changes
 * state. TestActor brings its own frame table and runs the two shared steps on each update; a test
 * sets a state, feeds ticks in rising order and reads back the step, state or position. Frames are
 * PNG files written under data/, so a test that adds frames creates its ScratchDir first.
 */
#include "actor.h"
#include "gamedata.h"
#include "scratch.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

namespace {

// An actor with its own frame table that moves and animates like the game's
// actors, for testing the shared steps.
class TestActor : public Actor {
  public:
    // The base part is built before mTable exists, so pSprite can only be set in the body. It
    // borrows the table, which mTable owns.
    TestActor() : Actor("test"), mTable(std::make_unique<SpriteBase>()) { pSprite = mTable.get(); }
    // State and index both go into the file name, so the frames of two states in one test do not
    // overwrite each other. Frame 0 is 1 pixel wide, frame 1 is 2.
    void addFrames(int state, int count, int delay) {
        for (int i = 0; i < count; ++i) {
            // Width tells the frames apart.
            mTable->addSprite(
                writeFrame("data/f" + std::to_string(state) + "_" + std::to_string(i) + ".png",
                           i + 1, 1),
                state, delay);
        }
    }
    void updatePosition(int time) override {
        moveStep(time);
        animationStep(time);
    }
    int lastAnimChange() const { return mLastAnimChange; }

  private:
    std::unique_ptr<SpriteBase> mTable;
};

TEST(Actor, StartsStillAtTheOriginInItsInitialState) {
    TestActor a;
    EXPECT_EQ(a.getCoordX(), 0.0f);
    EXPECT_EQ(a.getCoordY(), 0.0f);
    EXPECT_EQ(a.getVelocityX(), 0.0f);
    EXPECT_EQ(a.getVelocityY(), 0.0f);
    EXPECT_EQ(a.getHealth(), 100);
    EXPECT_EQ(a.getState(), eInitial);
    EXPECT_EQ(a.getStateStep(), 0);
}

TEST(Actor, ChangingStateRestartsTheAnimationButSettingTheSameStateDoesNot) {
    ScratchDir dir;
    TestActor a;
    a.addFrames(MainSprite, 4, 10);
    a.setState(MainSprite);
    // With a delay of 10, each of these ticks moves one frame on, giving step 3.
    for (int t : {100, 200, 300}) {
        a.updatePosition(t);
    }
    ASSERT_EQ(a.getStateStep(), 3);
    a.setState(MainSprite);
    EXPECT_EQ(a.getStateStep(), 3);
    a.setState(Exploding);
    EXPECT_EQ(a.getStateStep(), 0);
    EXPECT_EQ(a.lastAnimChange(), 300) << "the animation clock is not touched";
}

TEST(Actor, MovesByVelocityTimesElapsedMilliseconds) {
    ScratchDir dir;
    TestActor a;
    // One frame with a huge delay keeps the animation out of the way. The second update covers
    // 1016 - 1000 = 16 ms: 16 * 0.3 = 4.8 right and 16 * 0.25 = 4 up.
    a.addFrames(eInitial, 1, 1000000);
    a.setVelocity(0.3f, -0.25f);
    a.updatePosition(1000); // from tick 0
    EXPECT_FLOAT_EQ(a.getCoordX(), 300.0f);
    EXPECT_FLOAT_EQ(a.getCoordY(), -250.0f);
    a.updatePosition(1016);
    EXPECT_FLOAT_EQ(a.getCoordX(), 304.8f);
    EXPECT_FLOAT_EQ(a.getCoordY(), -254.0f);
}

struct AnimCase {
    const char* name;
    int state;
    int frames;
    std::vector<int> ticks; // successive updates
    std::vector<int> steps; // the step after each update
    eActorState finalState;
};

// The clock moves to the tick of each change. In the loop of 3, tick 500 gives step 1, 600 is
// exactly 100 later and changes nothing, 601 gives step 2, and 702 wraps to 0.
TEST(Actor, AnimationAdvancesOneFrameOnceItsDelayIsStrictlyExceeded) {
    const AnimCase cases[] = {
        // mLastAnimChange starts at 0: the first update well past 100 advances at once.
        {"loop of 3",
         MainSprite,
         3,
         {500, 600, 601, 701, 702, 803},
         {1, 1, 2, 2, 0, 1},
         MainSprite},
        {"one frame stays at 0", MainSprite, 1, {500, 601, 702}, {0, 0, 0}, MainSprite},
        {"a late update advances one frame only", MainSprite, 3, {101, 5000}, {1, 2}, MainSprite},
        {"exploding plays once then Remove",
         Exploding,
         4,
         {101, 202, 303, 404},
         {1, 2, 3, 0},
         Remove},
        {"exploding with one frame", Exploding, 1, {100, 101}, {0, 0}, Remove},
        {"exactly the delay keeps the frame",
         Invulnerable,
         2,
         {100, 101, 201},
         {0, 1, 1},
         Invulnerable},
    };
    for (const AnimCase& c : cases) {
        SCOPED_TRACE(c.name);
        ScratchDir dir;
        TestActor a;
        a.addFrames(c.state, c.frames, 100);
        a.setState(static_cast<eActorState>(c.state));
        for (size_t i = 0; i < c.ticks.size(); ++i) {
            a.updatePosition(c.ticks[i]);
            EXPECT_EQ(a.getStateStep(), c.steps[i]) << "after tick " << c.ticks[i];
        }
        EXPECT_EQ(a.getState(), c.finalState);
    }
}

TEST(Actor, AfterTheExplosionAnActorWithoutRemoveFramesIsNotDrawable) {
    ScratchDir dir;
    TestActor a;
    a.addFrames(MainSprite, 1, 100);
    a.addFrames(Exploding, 2, 100);
    a.setState(Exploding);
    EXPECT_TRUE(a.drawableState());
    EXPECT_EQ(a.getSurface()->w, 1);
    a.updatePosition(101);
    EXPECT_EQ(a.getSurface()->w, 2);
    a.updatePosition(202);
    EXPECT_EQ(a.getState(), Remove);
    EXPECT_FALSE(a.drawableState());
}

TEST(Actor, RemoveFramesLoopLikeAnyOtherState) {
    ScratchDir dir;
    TestActor a;
    a.addFrames(Exploding, 1, 100);
    a.addFrames(Remove, 2, 100);
    a.setState(Exploding);
    a.updatePosition(101);
    ASSERT_EQ(a.getState(), Remove);
    EXPECT_TRUE(a.drawableState());
    // The explosion ended at tick 101, so 202 moves to the second Remove frame and 303 wraps to
    // the first.
    a.updatePosition(202);
    a.updatePosition(303);
    EXPECT_EQ(a.getStateStep(), 0);
    EXPECT_EQ(a.getState(), Remove);
}

} // namespace
