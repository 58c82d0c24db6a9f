#ifndef JOGO_DATAFILE_H
#define JOGO_DATAFILE_H

// Reading a file that a data file names, whole, before any reader looks at it.

#include "files.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <unordered_map>
#include <utility>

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
//
// While a DataFileSession lives, a file read with no `wanted` test and read
// again unchanged (by its FileIdentity, once settled) is served from the
// first read, with one stat in place of reading it again.
bool readDataFile(const std::string& path, std::string& out, HeadTest wanted = nullptr);

// Someone who wants to know every data file the game reads (a recording of a
// run notes the stage's identity, a replay checks it). It is told of each
// call of readDataFile as it returns: the path, and the bytes read (whole),
// or null when the file could not be read. A file read again is told again.
using FileReadWitness = void (*)(const std::string& path, const std::string* bytes);

// Installs `witness` (null: none, the game's own way) and returns the one it
// replaces.
FileReadWitness setFileReadWitness(FileReadWitness witness);

// What was made from files, by their names, each kept with the identity its
// file had when it was read, and found again only while the file keeps it.
template <typename T> class ByFileIdentity {
  public:
    // The identity of a file taken before it is read: a file that changes
    // afterwards has another one the next time it is named.
    struct Seen {
        bool settled = false; // false: not kept, and never found
        FileIdentity identity{};
    };

    // Takes the identity of `path` into `seen`; what was kept for it when it
    // is unchanged, else null.
    const T* find(const std::string& path, Seen& seen) const {
        seen.settled = settledIdentity(path, seen.identity);
        if (!seen.settled) {
            return nullptr;
        }
        const auto named = mKept.find(path);
        return named != mKept.end() && named->second.first == seen.identity ? &named->second.second
                                                                            : nullptr;
    }

    // Keeps `value` for `path` as it was `seen`, when settled.
    void keep(const std::string& path, const Seen& seen, T value) {
        if (seen.settled) {
            mKept.insert_or_assign(path, std::make_pair(seen.identity, std::move(value)));
        }
    }

    void clear() { mKept.clear(); }

  private:
    std::unordered_map<std::string, std::pair<FileIdentity, T>> mKept;
};

// Keeps the data files read while one lives (see readDataFile). Sessions
// nest; what they kept is dropped when the outermost one ends, so nothing is
// held once a stage has loaded.
class DataFileSession {
  public:
    DataFileSession();
    ~DataFileSession();
    DataFileSession(const DataFileSession&) = delete;
    DataFileSession& operator=(const DataFileSession&) = delete;
};

#endif
