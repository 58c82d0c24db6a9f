#ifndef JOGO_BONUS_H
#define JOGO_BONUS_H

// A pick-up an enemy may leave behind. Enemies drop none yet.
class Bonus {};

#endif
