#ifndef JOGO_FRAMELOOP_H
#define JOGO_FRAMELOOP_H

// The frame loop's turns and the game's clock. Natively each returns at once
// and the clock is SDL's; in the browser the loop gives the page its turn
// here, and the page hears of the stage's loading and end. Sides:
// desktop/sdl.cpp, browser/platform.cpp.

// The frame loop calls it after each frame. Natively it returns at once: the
// loop has no pacing. In the browser it hands control back to the page until
// its next animation frame, so the canvas shows the frame and keys arrive.
void yieldFrame();

// Waits while the frame loop has nothing to do before a frame due `ms`
// milliseconds from now (ms > 0), and comes back early enough for it:
// natively for at most 10 ms, so that the loop hears the keys meanwhile; in
// the browser until its next animation frame (and while the page is hidden,
// until it shows again), which the page does not count as a frame the game
// drew. Reached as yieldFrame is: through direct calls from the entry.
void pauseFrameLoop(int ms);

// A step of the game's own loading of a stage: `done` of `total` done
// (imagefile.h, loadingProgress, is the one caller). Natively it returns at
// once. In the browser the page hears of it (Module.onLoadingProgress) and,
// once the game has worked about a frame's time since the page last ran, the
// page runs before the game goes on, so it stays alive and its loading bar
// moves (at every step while a test holds it, Module.holdLoadingStep, so
// that the test sees each step whatever the machine's speed). There the
// build unwinds and resumes the game around that wait, as for yieldFrame: it
// must be reached from the game's entry through direct calls only (no
// virtual call, no std::function on the way).
void loadingStep(int done, int total);

// The stage has just ended: the tick in which its scroll reached the top of
// the background (Control::updateStage is the one caller). The game goes on
// as ever: the ship flies off, Escape ends the program. Natively it does
// nothing; in the browser the page hears of it (Module.onStageEnded) and says
// beside the game that the stage is over and how to play it again.
void stageEndReached();

// The ship has just met an enemy (Control::testCollisions, the one caller, right
// after the game's line of it). The game goes on as ever. Natively it does
// nothing; in the browser the page hears of it (Module.onShipLost) and says
// beside the game how to end it.
void shipLost();

// The game's loading of a stage is over (the outermost ImageLoadSession has
// ended). Natively it does nothing. The browser frees the pictures it made
// ahead while the game waited for its image decoder, and that the game never
// asked for: nothing made for loading outlives it.
void loadingEnded();

// The game's default clock, in milliseconds: natively SDL's counter, which
// the process entry starts; in the browser SDL's counter once the screen is
// open and 0 before.
int platformTicks();

#endif
