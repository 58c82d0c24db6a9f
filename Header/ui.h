#ifndef JOGO_UI_H
#define JOGO_UI_H

#include "actor.h"
#include "bonus.h"
#include "npc.h"
#include "pc.h"
#include "projectile.h"
#include "stage.h"
#include "wrappers.h"

#include <list>
#include <string>
#include <vector>

// The game's window: 800x600 pixels, 32 bits, double-buffered, no mouse
// pointer. Each frame is composed from the stage's background window, the
// players, then the enemies that are out (so enemies cover players), and shown
// by flip(). It reads no input and draws nothing else.
class UI {
  public:
    // Starts SDL's timer and video and opens the window. If SDL or the video
    // mode cannot be started it writes the reason on standard error and ends
    // the program with status 1. SDL shuts down when the program exits.
    // SIGINT and SIGTERM end the process once the window is open (SDL would
    // turn them into a quit request that nothing reads).
    UI();
    // The same, and the window is named `caption` with `icon` (borrowed, may
    // be null) as its picture in a task bar.
    UI(const char* caption, GenericSurface* icon);
    // Leaves the window to SDL's shutdown.
    ~UI();
    UI(const UI&) = delete;
    UI& operator=(const UI&) = delete;

    // Copies the stage's current window of its background over the screen.
    void drawBackground(Stage* s);
    // Draws every player that has a frame to show.
    void drawPC(std::vector<PC*>* a);
    // Draws every enemy that is out and has a frame to show, in roster order.
    void drawNPC(std::list<NPC>& n);
    // Shots are not drawn yet.
    void drawProjectiles(std::list<Projectile>& p);
    // Pick-ups are not drawn yet.
    void drawBonus(std::list<Bonus>* b);
    // Presents the composed frame.
    void flip();
    // The frame loop reads the keys itself; this does nothing.
    void getActions();
    // Sets the window's caption; the icon stays.
    void setCaption(const std::string& caption);
    bool quitAction() const { return mQuit; }

    // The video surface, for looking at what was drawn.
    GenericSurface* getScreen() { return screen; }

  private:
    // Blits the actor's frame with its top-left corner at its position,
    // truncated to whole pixels, unless that lies wholly outside the window
    // or beyond what a blit position can hold.
    void drawActor(Actor& actor);

    GenericSurface* screen;
    bool mQuit;
};

#endif
