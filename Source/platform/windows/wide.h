#ifndef JOGO_WINDOWS_WIDE_H
#define JOGO_WINDOWS_WIDE_H

// Names between the game (UTF-8 bytes) and Windows' wide-character calls.

#include <string>

// `name` as Windows' wide characters: read as UTF-8, or in the system's code
// page when it is not UTF-8.
std::wstring wideName(const std::string& name);

// A wide name as UTF-8.
std::string utf8Name(const std::wstring& name);

// False for a name the system would cut short (a zero byte in it).
inline bool usableName(const std::string& name) {
    return name.find('\0') == std::string::npos;
}

#endif
