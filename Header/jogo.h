#ifndef JOGO_JOGO_H
#define JOGO_JOGO_H

#include "control.h"
#include "fatal.h"
#include "gamedefs.h"
#include "ui.h"

#include <memory>

union SDL_Event;

// Folds one SDL event into the direction mask: an arrow's key-down sets its
// bit, its key-up clears it; Escape, pressed or released, sets `done`. Every
// other event, the window's close request included, changes nothing.
void applyEvent(const SDL_Event& e, unsigned int& mask, bool& done);

class Jogo;

// Where each frame's direction mask comes from, and when the frame is due:
// the keys held (the game as it is played), or a recording's frames (a
// replay). The frame loop asks nextFrame, then frameDueMs, then frameMask,
// once each a frame.
class FrameInput {
  public:
    virtual ~FrameInput() = default;
    // Readies the next frame. False when there is none: a recording's end,
    // or a fault in it. The keys have no end.
    virtual bool nextFrame() = 0;
    // When the readied frame is due, in ms of the platform's clock after the
    // run's first frame was played; negative: at once. Only a window waits
    // for it; without one every frame comes at once.
    virtual int frameDueMs() const = 0;
    // The readied frame's direction mask, given the keys held now (0 without
    // a window, which reads no keys).
    virtual unsigned int frameMask(unsigned int keysHeld) = 0;
};

// The keys held, each frame at once, with no end: the game as it is played.
class HeldKeys final : public FrameInput {
  public:
    bool nextFrame() override { return true; }
    int frameDueMs() const override { return -1; }
    unsigned int frameMask(unsigned int keysHeld) override { return keysHeld; }
};

// Hears of each frame once the controller has run its tick and, in a window,
// the frame has been drawn and shown: a recording notes it, a replay checks
// it, a playtest reloads a stage that changed.
class FrameObserver {
  public:
    virtual ~FrameObserver() = default;
    // `mask`: the direction mask the frame took. False ends the run with
    // this frame.
    virtual bool frameDone(Jogo& jogo, unsigned int mask) = 0;
};

// Why a run of frames ended.
enum class eRunEnd {
    Escape,      // the frame in which Escape was seen, played whole
    InputEnded,  // the input had no next frame
    ObserverDone // the observer ended it
};

// The game: the controller and the window, and the frame loop between them.
class Jogo {
  public:
    // Loads everything (the controller), then opens the window, captioned
    // "Jogo" with the ship's first flying frame as its icon.
    Jogo();
    // Plays `control`, a controller already loaded; then opens the window as
    // above.
    explicit Jogo(std::unique_ptr<Control> control);
    // Plays `control` in `ui`, a window already open (the playtest opens one
    // before a broken stage is mended); its caption and icon stay. With no
    // window (null), frames are computed and not drawn, shown or waited
    // for, and no key is read: a replay verified.
    Jogo(std::unique_ptr<Control> control, std::unique_ptr<UI> ui);
    ~Jogo();
    Jogo(const Jogo&) = delete;
    Jogo& operator=(const Jogo&) = delete;

    // Runs frames as fast as they come until Escape; the frame in which
    // Escape arrives is still computed, drawn and shown. After each frame it
    // calls yieldFrame(), which returns at once natively (frameloop.h).
    void run();

    // The frame loop of every way of playing: frames from `input` until
    // Escape, the input's end or `observer` (may be null) ends them. In a
    // window, each frame folds the pending events into the keys held, then
    // runs a tick with the input's mask, draws and shows it; then the
    // observer hears of it; then the loop yields (yieldFrame), unless the
    // input paces its frames: a frame due later is waited for (the keys
    // still read, so that Escape ends the wait), and the loop yields before
    // it, at least every kLongestUnshownMs while late frames are played one
    // after another, so that a recording made at a higher frame rate than
    // this screen's keeps its pace. Without a window: ticks alone, at once.
    // Reached from the entry through direct calls only: the browser unwinds
    // and resumes the game around its yields.
    eRunEnd run(FrameInput& input, FrameObserver* observer);

    // The longest the loop goes on playing late frames without showing one
    // (ms): a screen's frame at 30 Hz.
    static constexpr int kLongestUnshownMs = 33;

    // One frame with the keys held: folds the pending events into the
    // direction mask, runs a tick, draws and shows the result. False once
    // Escape has been seen.
    bool frame();

    // Plays on with `control` in the same window from the next frame; the
    // keys held still count. The old controller goes.
    void replaceControl(std::unique_ptr<Control> control);

    Control* getControl() { return mControl.get(); }
    UI* getUI() { return mUI.get(); }

  private:
    // One frame whose mask `input` gives (`mask` is set to it). False once
    // Escape has been seen.
    bool frame(FrameInput& input, unsigned int& mask);
    // Folds the pending events into the direction mask. False once Escape
    // has been seen (then, or in an earlier call).
    bool pumpEvents();

    std::unique_ptr<Control> mControl;
    std::unique_ptr<UI> mUI;
    unsigned int mMask = 0; // kept from frame to frame: it mirrors the keys held
    bool mDone = false;     // Escape seen
};

// Runs `frames`, a run of the game's frames, as every way of playing does: an
// exception that escapes them gives "uncaught exception" on standard error
// and status 1 (uncaughtException); 0 otherwise. A template, so that the
// frame loop stays a direct call from the entry.
template <typename Frames> int guardFrames(Frames&& frames) {
    try {
        frames();
    } catch (...) {
        return uncaughtException();
    }
    return 0;
}

#endif
