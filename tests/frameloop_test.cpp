/*
 * Runs the game's frame loop on scripted input and checks why it ended, which masks it played and
 * how the ship moved. Script moves the fake clock and supplies a mask for each frame, while Notes
 * records that mask with the ship's horizontal velocity and may end the run. Each case builds a
 * new game, so no velocity carries over.
 */
#include "control.h"
#include "gamedata.h"
#include "gamedefs.h"
#include "jogo.h"
#include "scratch.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace {

// A few frames, each at its tick with its mask, all due an hour apart: a
// loop without a window must not wait for them.
class Script final : public FrameInput {
  public:
    explicit Script(std::vector<unsigned int> masks) : mMasks(std::move(masks)) {}
    bool nextFrame() override {
        if (mNext == mMasks.size()) {
            return false;
        }
        // Counting up first puts frame 1 at tick 1016 and frame 4 at 1064.
        FakeClock::now = 1000 + 16 * static_cast<int>(++mNext);
        return true;
    }
    int frameDueMs() const override { return static_cast<int>(mNext) * 3600 * 1000; }
    unsigned int frameMask(unsigned int keysHeld) override {
        EXPECT_EQ(keysHeld, 0u) << "a game without a window reads no keys";
        // mNext is already one past the current frame, so nextFrame() must have returned true
        // before this; at 0 the index would wrap around.
        return mMasks[mNext - 1];
    }

  private:
    std::vector<unsigned int> mMasks;
    size_t mNext = 0;
};

// Notes each frame's mask and how the ship is heading; ends the run after `stopAfter` frames.
class Notes final : public FrameObserver {
  public:
    explicit Notes(size_t stopAfter) : mStopAfter(stopAfter) {}
    bool frameDone(Jogo& jogo, unsigned int mask) override {
        masks.push_back(mask);
        heading.push_back((*jogo.getControl()->getPCs())[0]->getVelocityX());
        // The frame is stored before the count is compared, so the one that ends the run is noted
        // too: with mStopAfter 2, the second call returns false.
        return masks.size() < mStopAfter;
    }
    std::vector<unsigned int> masks;
    std::vector<float> heading;

  private:
    size_t mStopAfter;
};

TEST(FrameLoopTest, PlaysTheInputsFramesUntilItEndsOrTheObserverDoes) {
    const struct {
        const char* name;
        std::vector<unsigned int> masks;
        // 99 is more than any script here holds, so the input runs out first. With one mask and a
        // limit of 1, the observer ends the run before the input is asked for another frame.
        size_t stopAfter;
        eRunEnd end;
        size_t played;
    } cases[] = {
        {"the input ends", {kMaskLeft, kMaskLeft, 0, kMaskRight}, 99, eRunEnd::InputEnded, 4},
        {"the observer ends it",
         {kMaskLeft, kMaskLeft, 0, kMaskRight},
         2,
         eRunEnd::ObserverDone,
         2},
        {"the observer ends it on the last", {kMaskRight}, 1, eRunEnd::ObserverDone, 1},
        {"no frame at all", {}, 99, eRunEnd::InputEnded, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ScratchDir dir;
        FakeClock clock;
        FakeClock::now = 1000;
        writeSmallGame({});
        Jogo jogo(std::make_unique<Control>(), nullptr);
        Script script(c.masks);
        Notes notes(c.stopAfter);
        EXPECT_EQ(jogo.run(script, &notes), c.end);
        // played must not exceed the number of masks, since it bounds this copy.
        const std::vector<unsigned int> played(c.masks.begin(), c.masks.begin() + c.played);
        EXPECT_EQ(notes.masks, played);
        // Each frame's mask steered the ship in that frame.
        ASSERT_EQ(notes.heading.size(), played.size());
        for (size_t i = 0; i < played.size(); ++i) {
            // Compared exactly, without a tolerance; a mask of 0 expects the ship to stand still,
            // even straight after a left.
            const float expected = played[i] == kMaskLeft    ? -0.4f
                                   : played[i] == kMaskRight ? 0.4f
                                                             : 0;
            EXPECT_EQ(notes.heading[i], expected) << "frame " << i;
        }
    }
}

} // namespace
