#include "gamerandom.h"

#include "gamedefs.h"

#include <cstdlib>
#include <ctime>

namespace {

ColumnSource currentSource = randColumn;

} // namespace

int randColumn() {
    return std::rand() % kEnemyColumnCount + kEnemyFirstColumn;
}

void seedRandColumns() {
    std::srand(static_cast<unsigned>(std::time(nullptr)));
}

int randomColumn() {
    return currentSource();
}

ColumnSource setColumnSource(ColumnSource source) {
    const ColumnSource previous = currentSource;
    currentSource = source != nullptr ? source : randColumn;
    return previous;
}
