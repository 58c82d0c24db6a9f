#ifndef JOGO_SPRITE_H
#define JOGO_SPRITE_H

// The stand-alone collision demo: two copies of one image and a third sprite
// bounce around an 800x600 window; every copy the third one touches (a common
// fully opaque pixel) vanishes. Nothing in the game uses it.

#include <SDL_video.h>

#include <memory>
#include <string>

// The demo's video surface, set by xmain.
extern SDL_Surface* screen;

// A demo sprite: an image, a position (window pixels), a velocity (px/ms).
// Copies share the image; the last copy to go frees it.
class Sprite {
  public:
    explicit Sprite(std::string file);
    ~Sprite();

    // Moves by the velocity times the ms since the previous call (SDL tick
    // `t`); the first call only records the time. A dead sprite stays put.
    void calc(int t);
    // Turns the velocity back at an edge it is still heading past.
    void collide();
    // Blits the image onto `screen` unless the sprite is dead.
    void draw();
    void kill() { dead = true; }
    bool isDead() const { return dead; }

    void setVelocity(float x, float y);
    void setCoord(float x, float y);
    // Null when the image could not be loaded.
    SDL_Surface* getSurf() { return mSurf.get(); }
    int getX() const;
    int getY() const;
    float getVelocityX() const { return mVelocity[0]; }
    float getVelocityY() const { return mVelocity[1]; }

  private:
    std::shared_ptr<SDL_Surface> mSurf;
    float mVelocity[2];
    int mLastDraw;
    float mX;
    float mY;
    bool dead;
};

// Runs the demo until a key is pressed; returns 0. Without its images
// ("data/test.png", "data/pr.png"), SDL or a video mode it says which on
// standard error and ends the program with status 1.
int xmain(int argc, char* argv[]);

#endif
