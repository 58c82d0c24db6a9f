/*
 * Each conversion calls Windows twice: once without a buffer to learn the length, then again to
 * fill a string of that size.
 */
#include "windows/wide.h"

#include <windows.h>

std::wstring wideName(const std::string& name) {
    if (name.empty()) {
        return std::wstring();
    }
    const int size = static_cast<int>(name.size());
    UINT page = CP_UTF8;
    // The flag makes bytes that are not UTF-8 return 0; without it the call would succeed and the
    // code page below would not be tried.
    int n = MultiByteToWideChar(page, MB_ERR_INVALID_CHARS, name.data(), size, nullptr, 0);
    if (n == 0) {
        page = CP_ACP;
        n = MultiByteToWideChar(page, 0, name.data(), size, nullptr, 0);
    }
    std::wstring out(static_cast<size_t>(n), L'\0');
    MultiByteToWideChar(page, 0, name.data(), size, &out[0], n);
    return out;
}

std::string utf8Name(const std::wstring& name) {
    if (name.empty()) {
        return std::string();
    }
    const int size = static_cast<int>(name.size());
    const int n = WideCharToMultiByte(CP_UTF8, 0, name.data(), size, nullptr, 0, nullptr, nullptr);
    std::string out(static_cast<size_t>(n), '\0');
    WideCharToMultiByte(CP_UTF8, 0, name.data(), size, &out[0], n, nullptr, nullptr);
    return out;
}
