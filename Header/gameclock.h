#ifndef JOGO_GAMECLOCK_H
#define JOGO_GAMECLOCK_H

// The one place the game logic learns the time: the game tick, in
// milliseconds. By default it is the platform's clock (platformTicks, SDL's
// counter); a test installs its own source to run the logic at exact times.

using TickSource = int (*)();

// The current game tick in milliseconds.
int gameTick();

// Installs `source` as the game's clock; null puts SDL's counter back.
// Returns the source it replaces (never null).
TickSource setTickSource(TickSource source);

// Milliseconds from `since` to `now`. SDL's counter wraps after 49 days and
// is read as a signed number; the difference wraps with it instead of being
// undefined.
inline int elapsedMs(int now, int since) {
    return static_cast<int>(static_cast<unsigned>(now) - static_cast<unsigned>(since));
}

#endif
