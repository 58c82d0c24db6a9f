#ifndef JOGO_NOTETEXT_H
#define JOGO_NOTETEXT_H

// What the checker's notes share: how a data file's text splits into tokens
// as the game's reader sees it, how a note shows a token, and the notes more
// than one kind of fault gives.

#include "filenotes.h"
#include "files.h"
#include "printable.h"

#include <algorithm>
#include <cstddef>
#include <optional>
#include <string>

namespace notes {

// The blanks of the stream's >> in the classic locale.
inline bool blank(char c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}

inline size_t tokenEnd(const std::string& text, size_t start) {
    size_t end = std::min(start, text.size());
    while (end < text.size() && !blank(text[end])) {
        ++end;
    }
    return end;
}

// A whole decimal number (sign and digits only): one the game could not
// read is out of the int range.
inline bool allDigits(const std::string& token) {
    const size_t from = !token.empty() && (token[0] == '+' || token[0] == '-') ? 1 : 0;
    return token.size() > from &&
           std::all_of(token.begin() + static_cast<std::ptrdiff_t>(from), token.end(),
                       [](char c) { return c >= '0' && c <= '9'; });
}

// A token or name as a note shows it: control bytes written out, a long one
// cut.
inline std::string shown(const std::string& token) {
    return "`" + printable(token, 60) + "`";
}

inline const char* const kCommentNote =
    "the game reads no comments; notes may follow the last record only";
inline const char* const kMarkNote =
    "the file starts with a UTF-8 byte-order mark, which becomes part of "
    "the first name: save it without one";

inline bool startsWithMark(const std::string& text) {
    return text.compare(0, 3, kByteOrderMark) == 0;
}

inline bool isPlainFile(const std::string& path) {
    return pathKind(path) == ePathKind::File;
}

// A name cut at a blank: the rest of it follows on the same line, and with
// it the name would be that of a file, or would have an extension
// (namenotes.cpp).
std::optional<FileNote> cutAtABlank(const std::string& name, const std::string& text, size_t at);

// What to write instead of `word`, a number with more glued to it that the
// game read only the start of (numberadvice.cpp).
std::string advice(const std::string& word, bool ms);

} // namespace notes

#endif
