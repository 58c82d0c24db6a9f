#ifndef JOGO_SDL_COLLIDE_H
#define JOGO_SDL_COLLIDE_H

// Do two images placed in the window touch? Every test answers 1 for yes and
// 0 for no and keeps no state. A position is the window pixel of an image's
// top-left corner; an image w wide placed at x covers columns x .. x + w - 1.

#include <SDL_video.h>

// 1 when pixel (u, v), which must lie inside the surface, is solid. On a
// 32-bit surface a pixel is solid when the top byte of its value is 255 (the
// alpha of the images the loader gives us). On 8-, 16- and 24-bit surfaces the
// pixel's own bytes are decoded with the surface's format: solid when its
// alpha is 255 and it is not the colour key, so an image without transparency
// is solid everywhere. Never reads past the pixel's own bytes.
int SDL_CollideTransparentPixelTest(SDL_Surface* surface, int u, int v);

// 1 when some window pixel is solid in both images. Images whose boxes are
// apart are rejected before any pixel is read; otherwise only the overlap is
// visited, and B's pixel only where A's is solid.
int SDL_CollidePixel(SDL_Surface* as, int ax, int ay, SDL_Surface* bs, int bx, int by);

// 1 when the closed boxes x .. x + w, y .. y + h of the two images touch or
// overlap: images side by side with no shared pixel still touch here.
int SDL_CollideBoundingBox(SDL_Surface* sa, int ax, int ay, SDL_Surface* sb, int bx, int by);

// The same closed-box rule on two rectangles.
int SDL_CollideBoundingBox(SDL_Rect a, SDL_Rect b);

// 1 when the squared distance of the centres exceeds the squared sum of the
// radii by no more than offset squared: touching circles answer 1 even with
// offset 0, and a negative offset counts as its absolute value.
int SDL_CollideBoundingCircle(int x1, int y1, int r1, int x2, int y2, int r2, int offset);

// The circle test on circles made from the images: radius (w + h) / 4,
// centre (x + w / 2, y + h / 2), in whole pixels.
int SDL_CollideBoundingCircle(SDL_Surface* a, int x1, int y1, SDL_Surface* b, int x2, int y2,
                              int offset);

#endif
