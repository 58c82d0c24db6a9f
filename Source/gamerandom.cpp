/*
 * Picks columns through a replaceable source, std::rand by default.
 */
#include "gamerandom.h"

#include "gamedefs.h"

#include <cstdlib>

namespace {

ColumnSource currentSource = randColumn;

} // namespace

int randColumn() {
    // Ranges from kEnemyFirstColumn to kEnemyFirstColumn + kEnemyColumnCount - 1.
    return std::rand() % kEnemyColumnCount + kEnemyFirstColumn;
}

int randomColumn() {
    return currentSource();
}

ColumnSource setColumnSource(ColumnSource source) {
    const ColumnSource previous = currentSource;
    // Null restores randColumn.
    currentSource = source != nullptr ? source : randColumn;
    return previous;
}
