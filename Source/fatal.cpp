#include "fatal.h"

#include <cstdlib>
#include <ostream>

void fatalError(std::ostream& stream, const std::string& line) {
    stream << line << std::endl;
    std::exit(1);
}
