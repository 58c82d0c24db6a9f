/*
 * Reports a line, watchFault first, then exits with status 1.
 */
#include "fatal.h"

#include "readwatch.h"

#include <cstdlib>
#include <ostream>

void fatalError(std::ostream& stream, const std::string& line) {
    watchFault(stream, line);
    stream << line << std::endl;
    std::exit(1);
}
