#ifndef JOGO_GAMEDEFS_H
#define JOGO_GAMEDEFS_H

// The game's fixed numbers and names, in one place: the game, the stage
// checker and its map, the tests and the asset tool (which reads this file)
// all take them from here. Change one and everything that depends on it
// follows.
//
// Keep every definition on one line, `constexpr <type> <name> = <value>;`:
// tools/ reads them with a pattern.

// The window, in pixels.
constexpr int kScreenWidth = 800;
constexpr int kScreenHeight = 600;

// The scenery climbs one row every kScrollMsPerRow milliseconds of the game
// tick: 0.05 pixels per millisecond (the division is exact in float).
constexpr int kScrollMsPerRow = 20;
constexpr float kScrollSpeed = 1.0f / kScrollMsPerRow;

// Enemies fall at this speed, in pixels per millisecond, once out.
constexpr float kFallSpeed = 0.3f;

// Before it comes out an enemy waits at a random column: its left edge is
// one of kEnemyColumnCount columns from kEnemyFirstColumn (200 to 599).
constexpr int kEnemyFirstColumn = 200;
constexpr int kEnemyColumnCount = 400;

// The player's speeds in pixels per millisecond; y grows downwards. Up is
// faster than down; the fly-out at the end of the stage is faster still.
constexpr float kPlayerSideSpeed = 0.4f;
constexpr float kPlayerUpSpeed = 0.25f;
constexpr float kPlayerDownSpeed = 0.18f;
constexpr float kPlayerFlyOutSpeed = 0.7f;

// The direction mask: one bit per arrow key held.
constexpr unsigned kMaskRight = 1;
constexpr unsigned kMaskLeft = 2;
constexpr unsigned kMaskUp = 4;
constexpr unsigned kMaskDown = 8;

// The two data files every stage has, relative to the working directory.
constexpr const char* kStageFile = "data/fase1.txt";
constexpr const char* kPlayerFile = "data/pc_1.txt";

// The collision demo's two images: the one that bounces (twice) and the one
// that removes what it touches.
constexpr const char* kDemoSpriteFile = "data/test.png";
constexpr const char* kDemoTouchFile = "data/pr.png";

#endif
