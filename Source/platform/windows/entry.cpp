// What each Windows program does around its own main (entry.h).
#include "windows/entry.h"
#include "windows/wide.h"

#include <SDL.h>
#include <windows.h>

#include <cstdio>
#include <cstdlib>
#include <io.h>
#include <iostream>
#include <memory>
#include <streambuf>
#include <string>
#include <vector>

namespace {

// Held while any of the programs runs; the installer asks for it by this
// name (tools/windows/package.py reads it from here) before it overwrites one.
constexpr wchar_t kRunningName[] = L"Jogo.Running";

// The per-user folder for the output files, under %LOCALAPPDATA%.
constexpr wchar_t kUserFolder[] = L"Jogo";

bool isConsole(HANDLE h) {
    DWORD mode;
    return h != nullptr && h != INVALID_HANDLE_VALUE && GetConsoleMode(h, &mode) != 0;
}

// Output sent into a file or a pipe (a shell's `>`, a launcher).
bool sentAway(HANDLE h) {
    if (h == nullptr || h == INVALID_HANDLE_VALUE) {
        return false;
    }
    const DWORD type = GetFileType(h);
    return type == FILE_TYPE_DISK || type == FILE_TYPE_PIPE;
}

// How many processes share this one's console: 0 without one, 1 when the
// console was made for it alone (a double-click on a console program).
DWORD consoleSharers() {
    DWORD list[4];
    return GetConsoleProcessList(list, 4);
}

// Writes UTF-8 text into a console as wide characters, which every console
// shows whatever its code page. A character cut between two writes waits
// for its end.
class ConsoleBuf : public std::streambuf {
  public:
    explicit ConsoleBuf(HANDLE console) : mConsole(console) {}

  protected:
    int_type overflow(int_type c) override {
        if (c != traits_type::eof()) {
            mPending.push_back(static_cast<char>(c));
            if (c == '\n') {
                sync();
            }
        }
        return traits_type::not_eof(c);
    }

    std::streamsize xsputn(const char* s, std::streamsize n) override {
        mPending.append(s, static_cast<size_t>(n));
        sync();
        return n;
    }

    int sync() override {
        // Up to the last whole character: a UTF-8 lead byte and its
        // continuation bytes stay together.
        size_t whole = mPending.size();
        size_t back = 0;
        while (back < 4 && back < whole &&
               (static_cast<unsigned char>(mPending[whole - 1 - back]) & 0xC0) == 0x80) {
            ++back;
        }
        if (back < whole) {
            const unsigned char lead = static_cast<unsigned char>(mPending[whole - 1 - back]);
            const size_t length = lead >= 0xF0 ? 4 : lead >= 0xE0 ? 3 : lead >= 0xC0 ? 2 : 1;
            if (length > back + 1) {
                whole -= back + 1;
            }
        }
        const std::wstring text = wideName(mPending.substr(0, whole));
        mPending.erase(0, whole);
        DWORD written = 0;
        return text.empty() || WriteConsoleW(mConsole, text.data(), static_cast<DWORD>(text.size()),
                                             &written, nullptr)
                   ? 0
                   : -1;
    }

  private:
    HANDLE mConsole;
    std::string mPending;
};

enum class eOutput { AsStarted, Files };

struct Ending {
    eOutput output = eOutput::AsStarted;
    std::wstring outPath; // the output files, in Files
    std::wstring errPath;
    bool waitForEnter = false; // jogo-check alone in its console window
    bool windowed = false;
};

Ending ending;

std::wstring programFolder() {
    std::wstring path(MAX_PATH, L'\0');
    for (;;) {
        const DWORD n = GetModuleFileNameW(nullptr, &path[0], static_cast<DWORD>(path.size()));
        if (n == 0) {
            return L".";
        }
        if (n < path.size()) {
            path.resize(n);
            break;
        }
        path.resize(path.size() * 2);
    }
    const size_t slash = path.find_last_of(L"\\/");
    return slash == std::wstring::npos ? L"." : path.substr(0, slash);
}

// True when `folder` takes a new file of that name (one made there now, kept
// for the output).
bool takesFile(const std::wstring& path) {
    HANDLE h = CreateFileW(path.c_str(), GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                           CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (h == INVALID_HANDLE_VALUE) {
        return false;
    }
    CloseHandle(h);
    return true;
}

// stdout.txt and stderr.txt in the program's folder, else in the player's
// own folder. False when neither takes them.
bool sendOutputToFiles() {
    std::vector<std::wstring> folders{programFolder()};
    std::wstring local(MAX_PATH, L'\0');
    const DWORD n =
        GetEnvironmentVariableW(L"LOCALAPPDATA", &local[0], static_cast<DWORD>(local.size()));
    if (n > 0 && n < local.size()) {
        local.resize(n);
        const std::wstring mine = local + L"\\" + kUserFolder;
        CreateDirectoryW(mine.c_str(), nullptr);
        folders.push_back(mine);
    }
    for (const std::wstring& folder : folders) {
        const std::wstring out = folder + L"\\stdout.txt";
        const std::wstring err = folder + L"\\stderr.txt";
        if (!takesFile(out) || !takesFile(err)) {
            continue;
        }
        // Not inherited ("N"): a process started meanwhile would keep them
        // open, and an empty one could not be removed at the end.
        if (_wfreopen(out.c_str(), L"wN", stdout) == nullptr ||
            _wfreopen(err.c_str(), L"wN", stderr) == nullptr) {
            continue;
        }
        for (FILE* stream : {stdout, stderr}) {
            SetHandleInformation(reinterpret_cast<HANDLE>(_get_osfhandle(_fileno(stream))),
                                 HANDLE_FLAG_INHERIT, 0);
        }
        // The C library keeps its own handles; the process's standard
        // handles, which it set to the files, are handed to the processes
        // started meanwhile (wine's desktop, at the first window) whatever
        // their inheritance, and would keep the files open past the end.
        SetStdHandle(STD_OUTPUT_HANDLE, nullptr);
        SetStdHandle(STD_ERROR_HANDLE, nullptr);
        // As SDL's wrapper had them: the game's lines reach the file as
        // they are written (the C library buffers stdout fully otherwise).
        setvbuf(stdout, nullptr, _IOLBF, BUFSIZ);
        setbuf(stderr, nullptr);
        ending.outPath = out;
        ending.errPath = err;
        return true;
    }
    return false;
}

uint64_t fileSize(const std::wstring& path) {
    WIN32_FILE_ATTRIBUTE_DATA data;
    if (!GetFileAttributesExW(path.c_str(), GetFileExInfoStandard, &data)) {
        return 0;
    }
    return (static_cast<uint64_t>(data.nFileSizeHigh) << 32) | data.nFileSizeLow;
}

// The last line of a file, read from its last few kilobytes.
std::string lastLine(const std::wstring& path) {
    FILE* f = _wfopen(path.c_str(), L"rb");
    if (f == nullptr) {
        return std::string();
    }
    const uint64_t size = fileSize(path);
    const long tail = size > 4096 ? 4096 : static_cast<long>(size);
    fseek(f, -tail, SEEK_END);
    std::string text(static_cast<size_t>(tail), '\0');
    text.resize(fread(&text[0], 1, text.size(), f));
    fclose(f);
    while (!text.empty() && (text.back() == '\n' || text.back() == '\r')) {
        text.pop_back();
    }
    const size_t end = text.find_last_of('\n');
    return end == std::string::npos ? text : text.substr(end + 1);
}

void flushAll() {
    std::cout.flush();
    std::cerr.flush();
    std::clog.flush();
    fflush(stdout);
    fflush(stderr);
}

// The player double-clicked a program that stopped: its last line, where the
// rest is. What it wrote on standard error says why, when it wrote anything
// there; else its last line on standard output does (the frame table's).
void showWhyItStopped() {
    const bool onErr = fileSize(ending.errPath) > 0;
    const std::wstring& file = onErr ? ending.errPath : ending.outPath;
    const std::string line = lastLine(file);
    if (line.empty() && !onErr) {
        return;
    }
    const std::wstring text = wideName(line) + L"\n\nEverything the game wrote is in\n" + file;
    MessageBoxW(nullptr, text.c_str(), L"Jogo stopped", MB_OK | MB_ICONERROR | MB_SETFOREGROUND);
}

// Removes an output file that stayed empty, as SDL's wrapper did.
void removeIfEmpty(const std::wstring& path) {
    if (!path.empty() && fileSize(path) == 0) {
        DeleteFileW(path.c_str());
    }
}

// The console's streams while ConsoleBufs stand in for them: put back at
// exit, before the ConsoleBufs go and the C++ library flushes its streams.
struct Swapped {
    std::ostream* stream;
    std::streambuf* original;
    std::unique_ptr<ConsoleBuf> console;
};

std::vector<Swapped>& swapped() {
    static std::vector<Swapped> all;
    return all;
}

void useConsoleBuf(std::ostream& stream, DWORD which) {
    HANDLE h = GetStdHandle(which);
    if (isConsole(h)) {
        stream.flush();
        auto console = std::make_unique<ConsoleBuf>(h);
        std::streambuf* original = stream.rdbuf(console.get());
        swapped().push_back({&stream, original, std::move(console)});
    }
}

void putBackStreams() {
    for (Swapped& s : swapped()) {
        s.stream->flush();
        s.stream->rdbuf(s.original);
    }
}

void closeOutput() {
    flushAll();
    putBackStreams();
    if (ending.output != eOutput::Files) {
        return;
    }
    fclose(stdout);
    fclose(stderr);
    removeIfEmpty(ending.outPath);
    removeIfEmpty(ending.errPath);
}

void quitSDL() {
    SDL_Quit();
}

void waitForEnter() {
    flushAll();
    HANDLE in = GetStdHandle(STD_INPUT_HANDLE);
    FlushConsoleInputBuffer(in);
    std::cout << "\nPress Enter to close this window." << std::endl;
    wchar_t line[64];
    DWORD read = 0;
    // Until a whole line, or the console is gone.
    while (ReadConsoleW(in, line, 64, &read, nullptr) && read > 0 && line[read - 1] != L'\n' &&
           line[read - 1] != L'\r') {
    }
}

// Ctrl+C or Ctrl+Break in the console the program was started from: it ends
// at once with the status Windows gives a program its console stopped
// (STATUS_CONTROL_C_EXIT, -1073741510 in cmd's %errorlevel%), as it does by
// default; said here so that every system that runs the programs (wine
// ends them with 0) gives the same one. Like a Ctrl+C on Linux it runs no
// exit code: what the program wrote with each line is on the console.
BOOL WINAPI endOnCtrlC(DWORD event) {
    if (event == CTRL_C_EVENT || event == CTRL_BREAK_EVENT) {
        ExitProcess(static_cast<UINT>(STATUS_CONTROL_C_EXIT));
    }
    return FALSE;
}

// Where every exit of the program passes, its status in hand: the linker
// sends each call of exit here (-Wl,--wrap=exit in Source/entry/).
void endingWith(int status) {
    flushAll();
    if (status != 0 && ending.output == eOutput::Files) {
        // The game's window closes first: the box is all the player sees.
        if (ending.windowed) {
            SDL_Quit();
        }
        showWhyItStopped();
    }
    if (ending.waitForEnter) {
        waitForEnter();
    }
}

} // namespace

extern "C" {

[[noreturn]] void __real_exit(int status);

[[noreturn]] void __wrap_exit(int status) {
    static bool once = false;
    if (!once) {
        once = true;
        endingWith(status);
    }
    __real_exit(status);
}

int windowsEntry(int argc, wchar_t* argv[], int (*programMain)(int, char**), int windowed) {
    // Held until the process ends; Windows lets it go then.
    CreateMutexW(nullptr, FALSE, kRunningName);

    std::vector<std::string> args;
    for (int i = 0; i < argc; ++i) {
        args.push_back(utf8Name(argv[i]));
    }
    std::vector<char*> utf8;
    for (std::string& a : args) {
        utf8.push_back(&a[0]);
    }
    utf8.push_back(nullptr);

    ending.windowed = windowed != 0;
    HANDLE out = GetStdHandle(STD_OUTPUT_HANDLE);
    HANDLE err = GetStdHandle(STD_ERROR_HANDLE);
    const DWORD sharers = consoleSharers();
    if (ending.windowed) {
        if (!sentAway(out) && !sentAway(err) && sharers < 2) {
            // Not started from a prompt: the console Windows made for the
            // game alone goes, and the lines go into files.
            if (sharers == 1) {
                FreeConsole();
            }
            if (sendOutputToFiles()) {
                ending.output = eOutput::Files;
            }
        }
    } else {
        ending.waitForEnter = sharers == 1 && isConsole(GetStdHandle(STD_INPUT_HANDLE));
    }
    if (ending.output == eOutput::AsStarted) {
        SetConsoleCtrlHandler(endOnCtrlC, TRUE);
        useConsoleBuf(std::cout, STD_OUTPUT_HANDLE);
        useConsoleBuf(std::cerr, STD_ERROR_HANDLE);
        useConsoleBuf(std::clog, STD_ERROR_HANDLE);
    }
    std::atexit(closeOutput);

    if (ending.windowed) {
        if (SDL_Init(SDL_INIT_NOPARACHUTE) < 0) {
            std::cerr << "jogo: SDL could not start: " << SDL_GetError() << std::endl;
            std::exit(1);
        }
        std::atexit(quitSDL);
        // SDL's video and input start with the program's module.
        SDL_SetModuleHandle(GetModuleHandleW(nullptr));
    }
    std::exit(programMain(argc, utf8.data()));
}

} // extern "C"
