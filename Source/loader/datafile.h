#ifndef JOGO_DATAFILE_H
#define JOGO_DATAFILE_H

// Reading a file that a data file names, whole, before any reader looks at it.

#include <cstddef>
#include <cstdint>
#include <string>

// The largest file the game reads: SDL's memory readers count in int.
constexpr size_t kLargestDataFile = 0x7FFFFFFF;

// Tells from a file's first bytes (at most 16, fewer when the file is
// shorter) whether it is worth reading whole.
using HeadTest = bool (*)(const uint8_t* head, size_t size);

// Reads the regular file `path` (relative to the working directory) whole
// into `out`. False, with `out` left empty, when it cannot be opened, is not
// a regular file, is larger than kLargestDataFile, a read fails, or `wanted`
// (when given) turns down its first bytes. A name that leads to a directory,
// a FIFO or a device is refused without reading from it: a FIFO may never be
// written to and a device may never end.
bool readDataFile(const std::string& path, std::string& out, HeadTest wanted = nullptr);

#endif
