#ifndef JOGO_FILENOTES_H
#define JOGO_FILENOTES_H

// What jogo-check says beside the game's own lines: what the reader expected
// where it stopped and what it found there, the mistakes stage makers really
// make (a byte-order mark, a comment, a name in the wrong case, with
// backslashes or cut at a blank), and records past the last one counted.
//
// Everything works on a data file's text as readDataFile gives it. A place
// is a byte offset into that text; nothing here reads past its end. Tokens
// are read with the game's own TokenReader, so a note never disagrees with
// the game about where a token starts or what it holds.

#include <cstddef>
#include <string>
#include <vector>

// Which reader a data file is for: its layout.
enum class eDataFile { Stage, Player, Enemy };

struct FileNote {
    size_t offset; // into the file's text
    std::string text;
};

struct ReadFault {
    // False when the file, read again, does not stop at the place the game
    // stopped (it changed in between): there is nothing to say about it.
    bool known = false;
    // Where the error belongs: the game's place, but a value missing at the
    // end of a line is placed just after the last token of its record.
    size_t errorAt = 0;
    std::vector<FileNote> notes; // in the order they are to follow the error
};

// Explains a fault the game's reader met at `faultAt` in `text` (a value
// missing, not a number, out of range; a state out of range): which value of
// which record was expected there, what was found, and what the counts say.
ReadFault explainReadFault(eDataFile kind, const std::string& text, size_t faultAt);

// Notes for a name at `at` in `text` whose file or image did not load: a
// byte-order mark before it, a comment, backslashes, a file that exists
// with other upper and lower case, a name cut at a blank. Looks only at
// folder entries (the names in them), never into another file.
std::vector<FileNote> nameNotes(const std::string& name, const std::string& text, size_t at);

// For a file read to its end without a fault: whole records that follow the
// last one its count accounts for, which the game never reads. Empty when
// none do (plain words at the end are notes, which the game allows).
std::vector<FileNote> extraRecords(eDataFile kind, const std::string& text);

// A token or name as a note quotes it: `data/img/x.png`, its control bytes
// written out (\x09), a long one cut.
std::string shownToken(const std::string& token);

// The offset of a place, or text.size() when the text has no such place.
size_t offsetOf(const std::string& text, int line, int column);

// A UTF-8 byte-order mark: what Windows Notepad puts before a saved file.
constexpr const char* kByteOrderMark = "\xEF\xBB\xBF";

#endif
