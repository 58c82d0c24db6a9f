// SDL 1.2 on Linux: the guard on the size of a new surface.
#include <SDL.h>
#include <dlfcn.h>

#include <climits>

// SDL 1.2 works out a new surface's size, rows times bytes a row, in an int.
// A header that declares, say, 16383 x 65535 pixels of 4 bytes overflows it:
// SDL then asks the allocator for a negative size and, when that fails, frees
// a surface it has not finished making. Every decoder of SDL_image makes its
// surface with this function, so the game defines it: the dynamic linker
// hands SDL_image (and SDL) this definition, which refuses such sizes and
// leaves every other surface to SDL's own.
extern "C" SDL_Surface* SDL_CreateRGBSurface(Uint32 flags, int width, int height, int depth,
                                             Uint32 Rmask, Uint32 Gmask, Uint32 Bmask,
                                             Uint32 Amask) {
    using Create = SDL_Surface* (*)(Uint32, int, int, int, Uint32, Uint32, Uint32, Uint32);
    static const Create sdlCreate =
        reinterpret_cast<Create>(dlsym(RTLD_NEXT, "SDL_CreateRGBSurface"));
    const long long pitch = ((static_cast<long long>(width) * depth + 7) / 8 + 3) / 4 * 4;
    if (sdlCreate == nullptr || width < 0 || height < 0 || pitch > INT_MAX ||
        pitch * height > INT_MAX) {
        SDL_SetError("Out of memory");
        return nullptr;
    }
    return sdlCreate(flags, width, height, depth, Rmask, Gmask, Bmask, Amask);
}
