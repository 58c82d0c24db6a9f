#ifndef JOGO_SPRITEBASE_H
#define JOGO_SPRITEBASE_H

#include "enumerations.h"
#include "wrappers.h"

#include <string>
#include <vector>

// An actor's animation frames: for each of the seven actor states, an ordered
// list of images with the time each stays on screen (milliseconds). Frame k of
// a state is the k-th frame added for it. The table owns its images and frees
// them when it is destroyed; callers of getSurface borrow them.
//
// A state outside 0..6 is a broken data file: every operation answers it with
// "SpriteBase:: invalid state=<state>" on standard output and exit status 1.
class SpriteBase {
  public:
    SpriteBase();
    ~SpriteBase();
    SpriteBase(const SpriteBase&) = delete;
    SpriteBase& operator=(const SpriteBase&) = delete;

    // Loads `file` (relative to the working directory) and appends it as the
    // next frame of `state`, shown for `delay` ms; logs the frame. An image
    // that cannot be loaded ends the program. The delay is stored as given.
    void addSprite(std::string file, int state, int delay);

    // Number of frames of `state`; 0 means the state cannot be drawn.
    int getStepCount(int state);

    // Frame `step` of `state`. A frame that does not exist ends the program
    // with "SpriteBase:: a non-existing sprite was requested, ...".
    GenericSurface* getSurface(int state, int step);

    // Display time of frame `step` of `state`, in milliseconds. Asking for a
    // frame that does not exist ends the program like getSurface.
    int getDelay(int state, int step);

  private:
    // Ends the program unless `state` names one of the seven lists.
    static void checkState(int state);
    // Ends the program unless `step` is a frame of `state`.
    void checkStep(int state, int step) const;

    std::vector<GenericSurface*> pSurfaces[kActorStateCount];
    std::vector<int> mDelay[kActorStateCount];
};

#endif
