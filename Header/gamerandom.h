#ifndef JOGO_GAMERANDOM_H
#define JOGO_GAMERANDOM_H

// The one place the game logic draws a random number: the column an enemy
// waits at before it comes out, its left edge in window pixels, from
// kEnemyFirstColumn to kEnemyFirstColumn + kEnemyColumnCount - 1 (gamedefs.h).
// By default it is the C library's generator, as the game has always drawn
// it (rand() modulo the count, plus the first column; the game seeds it once
// at its start); a test or a replay installs its own source, and the game
// cannot tell.

using ColumnSource = int (*)();

// The next enemy's column. Each enemy draws exactly one, as it is built.
int randomColumn();

// Installs `source` as the game's draw of columns; null puts rand's back.
// A source must answer columns within the range above. Returns the source it
// replaces (never null).
ColumnSource setColumnSource(ColumnSource source);

// The default source: one number from the C library's generator, as a column.
int randColumn();

// Seeds the C library's generator from the time of day, as every run of the
// game does once before anything loads (each enemy draws its column as the
// stage is built).
void seedRandColumns();

#endif
