// Files and folders on Windows (files.h): the wide-character Win32 calls,
// with every name taken as UTF-8 (the process entry turns the command line
// into UTF-8; a name that is not UTF-8 is read in the system's code page).
#include "files.h"
#include "windows/wide.h"

#include <windows.h>

namespace {

// 100-nanosecond ticks since 1601, as Windows counts time, in nanoseconds.
int64_t nanoseconds(const FILETIME& t) {
    return static_cast<int64_t>((static_cast<uint64_t>(t.dwHighDateTime) << 32) | t.dwLowDateTime) *
           100;
}

int64_t nanoseconds(const LARGE_INTEGER& t) {
    return static_cast<int64_t>(t.QuadPart) * 100;
}

// Opens `path` to look at it (no reading or writing), a folder too; sharing
// everything, so that a game looking never stands in an editor's way.
HANDLE openToLook(const std::string& path) {
    return CreateFileW(wideName(path).c_str(), FILE_READ_ATTRIBUTES,
                       FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                       OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
}

// What an open handle is: a file on a disk, a folder, or anything else (the
// console, NUL, a serial port, a pipe).
ePathKind kindOf(HANDLE h, BY_HANDLE_FILE_INFORMATION& info) {
    if (GetFileType(h) != FILE_TYPE_DISK || !GetFileInformationByHandle(h, &info)) {
        return ePathKind::Other;
    }
    return (info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0 ? ePathKind::Folder
                                                                   : ePathKind::File;
}

int exactNames = 0; // ExactNamesOnly alive

// A name the calls here take as missing: one a zero byte would cut, or, while
// an ExactNamesOnly lives, one Linux would not find.
bool unusable(const std::string& path) {
    return !usableName(path) || (exactNames > 0 && !namedExactly(path));
}

struct Handle {
    HANDLE h;
    ~Handle() {
        if (h != INVALID_HANDLE_VALUE) {
            CloseHandle(h);
        }
    }
};

} // namespace

std::string lastSystemError() {
    const DWORD code = GetLastError();
    wchar_t* text = nullptr;
    const DWORD n = FormatMessageW(FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM |
                                       FORMAT_MESSAGE_IGNORE_INSERTS,
                                   nullptr, code, 0, reinterpret_cast<wchar_t*>(&text), 0, nullptr);
    std::string out = n > 0 ? utf8Name(std::wstring(text, n)) : "error " + std::to_string(code);
    LocalFree(text);
    while (!out.empty() && (out.back() == '\n' || out.back() == '\r' || out.back() == '.')) {
        out.pop_back();
    }
    return out;
}

bool FileIdentity::operator==(const FileIdentity& o) const {
    return device == o.device && inode == o.inode && size == o.size && modified == o.modified &&
           changed == o.changed;
}

namespace {

int clockAhead = 0; // seconds; setFileClockAhead

} // namespace

int setFileClockAhead(int seconds) {
    const int before = clockAhead;
    clockAhead = seconds;
    return before;
}

bool settledIdentity(const std::string& path, FileIdentity& out) {
    if (unusable(path)) {
        return false;
    }
    Handle file{openToLook(path)};
    BY_HANDLE_FILE_INFORMATION info;
    FILE_BASIC_INFO basic;
    if (file.h == INVALID_HANDLE_VALUE || kindOf(file.h, info) != ePathKind::File ||
        !GetFileInformationByHandleEx(file.h, FileBasicInfo, &basic, sizeof basic)) {
        return false;
    }
    FILETIME now;
    GetSystemTimeAsFileTime(&now);
    constexpr int64_t kSecond = 1000000000;
    const int64_t changed = nanoseconds(basic.ChangeTime);
    if (changed / kSecond + 1 >= nanoseconds(now) / kSecond + clockAhead) {
        return false;
    }
    out = {info.dwVolumeSerialNumber,
           (static_cast<uint64_t>(info.nFileIndexHigh) << 32) | info.nFileIndexLow,
           (static_cast<uint64_t>(info.nFileSizeHigh) << 32) | info.nFileSizeLow,
           nanoseconds(basic.LastWriteTime), changed};
    return true;
}

PlainFile::PlainFile(const std::string& path) {
    if (unusable(path)) {
        return;
    }
    // A folder does not open without FILE_FLAG_BACKUP_SEMANTICS; a device
    // (CON, NUL, COM1) opens, and is turned away by its type unread.
    HANDLE h = CreateFileW(wideName(path).c_str(), GENERIC_READ,
                           FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                           OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (h == INVALID_HANDLE_VALUE) {
        return;
    }
    BY_HANDLE_FILE_INFORMATION info;
    if (kindOf(h, info) != ePathKind::File) {
        CloseHandle(h);
        return;
    }
    mHandle = reinterpret_cast<intptr_t>(h);
    mSize = (static_cast<uint64_t>(info.nFileSizeHigh) << 32) | info.nFileSizeLow;
}

PlainFile::~PlainFile() {
    if (isOpen()) {
        CloseHandle(reinterpret_cast<HANDLE>(mHandle));
    }
}

long long PlainFile::read(char* to, size_t size) {
    size_t done = 0;
    while (done < size) {
        const DWORD ask = static_cast<DWORD>(std::min<size_t>(size - done, 1u << 30));
        DWORD got = 0;
        if (!ReadFile(reinterpret_cast<HANDLE>(mHandle), to + done, ask, &got, nullptr)) {
            return -1;
        }
        if (got == 0) {
            break; // the file shrank while we read it: keep what is there
        }
        done += got;
    }
    return static_cast<long long>(done);
}

WrittenFile::WrittenFile(const std::string& path) {
    if (!usableName(path)) {
        SetLastError(ERROR_INVALID_NAME);
        return;
    }
    // Unbuffered by the program: each WriteFile hands its bytes to the system.
    HANDLE h = CreateFileW(wideName(path).c_str(), GENERIC_WRITE, FILE_SHARE_READ, nullptr,
                           CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (h == INVALID_HANDLE_VALUE) {
        return;
    }
    BY_HANDLE_FILE_INFORMATION info;
    if (kindOf(h, info) != ePathKind::File) {
        CloseHandle(h);
        SetLastError(ERROR_INVALID_NAME);
        return;
    }
    mHandle = reinterpret_cast<intptr_t>(h);
}

WrittenFile::~WrittenFile() {
    if (isOpen()) {
        CloseHandle(reinterpret_cast<HANDLE>(mHandle));
    }
}

bool WrittenFile::write(const char* data, size_t size) {
    size_t done = 0;
    while (done < size) {
        const DWORD ask = static_cast<DWORD>(std::min<size_t>(size - done, 1u << 30));
        DWORD wrote = 0;
        if (!WriteFile(reinterpret_cast<HANDLE>(mHandle), data + done, ask, &wrote, nullptr) ||
            wrote == 0) {
            return false;
        }
        done += wrote;
    }
    return true;
}

ePathKind pathKind(const std::string& path) {
    if (unusable(path)) {
        return ePathKind::Missing;
    }
    Handle h{openToLook(path)};
    BY_HANDLE_FILE_INFORMATION info;
    return h.h == INVALID_HANDLE_VALUE ? ePathKind::Missing : kindOf(h.h, info);
}

bool pathExists(const std::string& path) {
    return !unusable(path) && GetFileAttributesW(wideName(path).c_str()) != INVALID_FILE_ATTRIBUTES;
}

bool namedExactly(const std::string& path) {
    if (!usableName(path)) {
        return false;
    }
    // The entry the system finds for each part, by the name it has on disk.
    size_t from = 0;
    for (;;) {
        const size_t slash = path.find('/', from);
        const size_t end = slash == std::string::npos ? path.size() : slash;
        const std::string part = path.substr(from, end - from);
        if (!part.empty() && part != "." && part != ".." && !(from == 0 && isAbsolutePath(path))) {
            WIN32_FIND_DATAW found;
            HANDLE search = FindFirstFileW(wideName(path.substr(0, end)).c_str(), &found);
            if (search == INVALID_HANDLE_VALUE) {
                return false;
            }
            FindClose(search);
            if (utf8Name(found.cFileName) != part) {
                return false;
            }
        }
        if (slash == std::string::npos) {
            return true;
        }
        from = slash + 1;
    }
}

ExactNamesOnly::ExactNamesOnly() {
    ++exactNames;
}

ExactNamesOnly::~ExactNamesOnly() {
    --exactNames;
}

bool forEachEntry(const std::string& folder, size_t most,
                  const std::function<bool(const std::string&)>& each) {
    if (!usableName(folder)) {
        return false;
    }
    WIN32_FIND_DATAW found;
    HANDLE search = FindFirstFileW((wideName(folder) + L"\\*").c_str(), &found);
    if (search == INVALID_HANDLE_VALUE) {
        return GetLastError() == ERROR_FILE_NOT_FOUND; // an empty folder
    }
    size_t seen = 0;
    do {
        const std::wstring name = found.cFileName;
        if (name == L"." || name == L"..") {
            continue;
        }
        if (!each(utf8Name(name)) || ++seen >= most) {
            break;
        }
    } while (FindNextFileW(search, &found));
    FindClose(search);
    return true;
}

bool isAbsolutePath(const std::string& path) {
    const bool drive = path.size() >= 2 && path[1] == ':' &&
                       ((path[0] >= 'A' && path[0] <= 'Z') || (path[0] >= 'a' && path[0] <= 'z'));
    return drive || (!path.empty() && (path[0] == '/' || path[0] == '\\'));
}

std::string workingFolder() {
    const DWORD n = GetCurrentDirectoryW(0, nullptr);
    std::wstring cwd(n, L'\0');
    if (n == 0 || GetCurrentDirectoryW(n, &cwd[0]) + 1 != n) {
        return "";
    }
    cwd.resize(n - 1);
    return utf8Name(cwd);
}

struct WorkingFolderChange::Home {
    std::wstring path;
};

WorkingFolderChange::WorkingFolderChange() = default;

WorkingFolderChange::~WorkingFolderChange() {
    if (mHome && !SetCurrentDirectoryW(mHome->path.c_str())) {
        // Nowhere better to be: the caller's folder is gone.
    }
}

void WorkingFolderChange::keep() {
    mHome.reset();
}

bool WorkingFolderChange::enter(const std::string& folder, std::string& why) {
    if (!mHome) {
        const std::string home = workingFolder();
        if (home.empty()) {
            why = "cannot open the working directory: " + lastSystemError();
            return false;
        }
        mHome = std::make_unique<Home>(Home{wideName(home)});
    }
    if (!usableName(folder) || !SetCurrentDirectoryW(wideName(folder).c_str())) {
        why =
            "cannot enter " + folder + ": " + (usableName(folder) ? lastSystemError() : "bad name");
        return false;
    }
    return true;
}
