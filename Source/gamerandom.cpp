/*
 * Draws enemy columns from a replaceable source; setting null restores randColumn.
 */
#include "gamerandom.h"

#include "gamedefs.h"

#include <cstdlib>
#include <ctime>
#include <utility>

namespace {

ColumnSource currentSource = randColumn;

} // namespace

int randColumn() {
    // The remainder keeps the result between kEnemyFirstColumn and kEnemyFirstColumn +
    // kEnemyColumnCount - 1.
    return std::rand() % kEnemyColumnCount + kEnemyFirstColumn;
}

void seedRandColumns() {
    std::srand(static_cast<unsigned>(std::time(nullptr)));
}

int randomColumn() {
    return currentSource();
}

ColumnSource setColumnSource(ColumnSource source) {
    return std::exchange(currentSource, source != nullptr ? source : randColumn);
}
