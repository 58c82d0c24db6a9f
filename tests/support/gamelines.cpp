/*
 * Filters captured stream text line by line, dropping what libpng and the sanitizer's thread note
 * add; each kept line ends in a newline, even an unterminated last one.
 */
#include "gamelines.h"

#include <sstream>

std::string gameLines(const std::string& text) {
    std::istringstream in(text);
    std::string line;
    std::string kept;
    while (std::getline(in, line)) {
        const bool libpng = line.rfind("libpng ", 0) == 0;
        const bool threadNote =
            line.rfind("==", 0) == 0 && line.find("Running thread") != std::string::npos;
        if (!libpng && !threadNote) {
            kept += line + "\n";
        }
    }
    return kept;
}
