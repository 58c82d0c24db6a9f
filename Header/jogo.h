#ifndef JOGO_JOGO_H
#define JOGO_JOGO_H

#include "control.h"
#include "gamedefs.h"
#include "ui.h"

#include <functional>
#include <memory>

union SDL_Event;

// Folds one SDL event into the direction mask: an arrow's key-down sets its
// bit, its key-up clears it; Escape, pressed or released, sets `done`. Every
// other event, the window's close request included, changes nothing.
void applyEvent(const SDL_Event& e, unsigned int& mask, bool& done);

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
    // before a broken stage is mended); its caption and icon stay.
    Jogo(std::unique_ptr<Control> control, std::unique_ptr<UI> ui);
    ~Jogo();
    Jogo(const Jogo&) = delete;
    Jogo& operator=(const Jogo&) = delete;

    // Runs frames as fast as they come until Escape; the frame in which
    // Escape arrives is still computed, drawn and shown. After each frame it
    // calls yieldFrame(), which returns at once natively (frameloop.h).
    void run();

    // One frame: folds the pending events into the direction mask, runs a
    // tick, draws and shows the result. False once Escape has been seen.
    bool frame();

    // Folds the pending events into the direction mask, as a frame begins.
    // False once Escape has been seen (then, or in an earlier call).
    bool pumpEvents();

    // From the next frame on, `steering` is handed the keys held (the
    // direction mask) and answers the mask the controller gets: a replay
    // answers the recorded one, a recording notes it. Empty: the keys held.
    // The events are read as ever, so Escape still ends the game.
    void setSteering(std::function<unsigned int(unsigned int keysHeld)> steering);

    // Plays on with `control` in the same window from the next frame; the
    // keys held still count. The old controller goes.
    void replaceControl(std::unique_ptr<Control> control);

    Control* getControl() { return mControl.get(); }
    UI* getUI() { return mUI.get(); }

  private:
    std::unique_ptr<Control> mControl;
    std::unique_ptr<UI> mUI;
    unsigned int mMask = 0; // kept from frame to frame: it mirrors the keys held
    bool mDone = false;     // Escape seen
    std::function<unsigned int(unsigned int)> mSteering;
};

#endif
