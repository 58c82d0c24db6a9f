/*
 * Turns failures into status 1: fatalError exits at once, uncaughtException leaves exiting to its
 * caller.
 */
#include "fatal.h"

#include "readwatch.h"

#include <cstdlib>
#include <iostream>

void fatalError(std::ostream& stream, const std::string& line) {
    watchFault(stream, line);
    stream << line << std::endl;
    std::exit(1);
}

int uncaughtException() {
    std::cerr << "uncaught exception" << std::endl;
    return 1;
}
