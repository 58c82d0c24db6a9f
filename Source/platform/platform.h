#ifndef JOGO_PLATFORM_H
#define JOGO_PLATFORM_H

// Everything that differs between the native game and the browser build.
// The native side is Source/platform/ (native.cpp, native_image.cpp); the
// browser's is Source/web/. Each build links exactly one of them; nothing
// else in the game knows which one it runs on, and every rule around these
// calls (the format table, the structure checks, the clock's use) is shared.

#include <SDL_video.h>

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

// The frame loop calls it after each frame. Natively it returns at once: the
// loop has no pacing. In the browser it hands control back to the page until
// its next animation frame, so the canvas shows the frame and keys arrive.
void yieldFrame();

// Waits while the frame loop has nothing to do before a frame due `ms`
// milliseconds from now (ms > 0), and comes back early enough for it:
// natively for at most 10 ms, so that the loop hears the keys meanwhile; in
// the browser until its next animation frame (and while the page is hidden,
// until it shows again), which the page does not count as a frame the game
// drew. Reached as yieldFrame is: through direct calls from the entry.
void pauseFrameLoop(int ms);

// A step of the game's own loading of a stage: `done` of `total` done
// (imagefile.h, loadingProgress, is the one caller). Natively it returns at
// once. In the browser the page hears of it (Module.onLoadingProgress) and,
// once the game has worked about a frame's time since the page last ran, the
// page runs before the game goes on, so it stays alive and its loading bar
// moves (at every step while a test holds it, Module.holdLoadingStep, so
// that the test sees each step whatever the machine's speed). There the
// build unwinds and resumes the game around that wait, as for yieldFrame: it
// must be reached from the game's entry through direct calls only (no
// virtual call, no std::function on the way).
void loadingStep(int done, int total);

// The stage has just ended: the tick in which its scroll reached the top of
// the background (Control::updateStage is the one caller). The game goes on
// as ever: the ship flies off, Escape ends the program. Natively it does
// nothing; in the browser the page hears of it (Module.onStageEnded) and says
// beside the game that the stage is over and how to play it again.
void stageEndReached();

// The game's loading of a stage is over (the outermost ImageLoadSession has
// ended). Natively it does nothing. The browser frees the pictures it made
// ahead while the game waited for its image decoder, and that the game never
// asked for: nothing made for loading outlives it.
void loadingEnded();

// Names the window: its caption and, when `icon` is not null, the picture a
// task bar shows for it. The icon must be given before the video mode is
// set; the caption may change at any time. The browser's page has its own
// title and icon: there this does nothing.
void nameWindow(const char* caption, SDL_Surface* icon);

// SDL's video start turns SIGINT and SIGTERM into a quit request, which the
// game does not read. Call it after the window opens: natively the two
// signals get their default action back, so they end the process at once
// (status 130, 143 in a shell); the browser has no such signals.
void defaultQuitSignals();

// The game's default clock, in milliseconds: natively SDL's counter, which
// the process entry starts; in the browser SDL's counter once the screen is
// open and 0 before.
int platformTicks();

// True, with the key in `key`, when SDL keeps a colour key for `s`. The
// browser's SDL keeps none where the game can read it: there it is false.
bool surfaceColorKey(const SDL_Surface* s, uint32_t& key);

// The surface alpha SDL keeps for `s` (SDL_SetAlpha's; 255 is opaque). The
// browser's SDL keeps none where the game can read it: there it is 255.
uint8_t surfaceAlpha(const SDL_Surface* s);

// Gives `to` the colour key and surface alpha of `from` (same size and
// format), as SDL keeps them. The browser's SDL keeps neither where the game
// can read them: there it does nothing.
void copyKeyAndAlpha(const SDL_Surface* from, SDL_Surface* to);

// A new surface of the size and pixel format (masks, bits) of `from`,
// holding its pixels wherever SDL keeps them, owned by the caller: natively
// every byte of its rows; in the browser also the canvas that blits draw
// from, which it shares with `from` (the game never draws into an image), so
// it draws exactly as `from` does. No palette, colour key or alpha
// (copyKeyAndAlpha). Null when SDL cannot make one.
SDL_Surface* newSurfaceWithPixels(const SDL_Surface* from);

// The image formats the loader tells apart (imageformats.h has the table).
enum class eImageFormat {
    TGA,
    CUR,
    ICO,
    BMP,
    GIF,
    JPEG,
    LBM,
    PCX,
    PNG,
    PNM,
    TIF,
    XCF,
    XPM,
    XV,
    WEBP
};

// Whether the browser build decodes an image of `format` whose file begins
// with `data` (`size` bytes, at least the first 2 for a PNM): PNG, GIF,
// JPEG, BMP and TGA, and binary grey and colour PNM (P5, P6). Its
// decodeImage refuses the others; natively jogo-check warns of them.
inline bool browserDecodes(eImageFormat format, const uint8_t* data, size_t size) {
    switch (format) {
    case eImageFormat::PNG:
    case eImageFormat::GIF:
    case eImageFormat::JPEG:
    case eImageFormat::BMP:
    case eImageFormat::TGA:
        return true;
    case eImageFormat::PNM:
        return size >= 2 && (data[1] == '5' || data[1] == '6');
    default:
        return false;
    }
}

// What a phone's browser holds of a stage's images, in pixels. Safari on
// iPhones and iPads draws nothing into a canvas of more pixels than
// kPhoneCanvasPixels. kPhoneStagePixels is the page's budget for a stage's
// images together, decoded at 4 bytes a pixel: 256 MB, which a phone's tab
// can hold beside the game (the shipped stage takes 3.5 M pixels, the tallest
// background the game reads, 800 x 33,367, 26.7 M). The page refuses a stage
// over the budget before it decodes an image; jogo-check warns of both.
constexpr long long kPhoneCanvasPixels = 4096LL * 4096;
constexpr long long kPhoneStagePixels = 4 * kPhoneCanvasPixels;

// True natively, where decodeImage decodes every format of the table; false
// in the browser, which decodes those browserDecodes names.
bool decodesEveryFormat();

// Whether a decode may let the page run before it returns: only in the
// game's own loading of a stage, reached from the game's entry through direct
// calls (as loadingStep is); never in a check the page starts by itself.
enum class ePageMayRun { No, Yes };

// Decodes the whole image file in `data` (`size` bytes), already told to be
// of `format` and checked whole, into a new surface owned by the caller; null
// when the platform's decoder cannot. `extension` is what follows the name's
// last dot (TGA is known by it). Natively SDL_image decodes every format, as
// IMG_Load would, and `pageMayRun` changes nothing; the browser decodes PNG,
// GIF, JPEG, BMP, binary PGM and PPM, and TGA, into 32-bit RGBA, and with
// ePageMayRun::Yes decodes a large image in a worker (the same decoder, the
// same pixels) while the page runs, as it does between loading steps.
SDL_Surface* decodeImage(eImageFormat format, const uint8_t* data, size_t size,
                         const char* extension, ePageMayRun pageMayRun);

// --- The process ---------------------------------------------------------

// The folder a program plays from, and the files it must hold there.
struct ProgramFolder {
    const char* program;                 // "jogo": its lines begin so
    const char* kind;                    // "stage": "not a stage folder, missing file: ..."
    std::vector<std::string> needs;      // "data/fase1.txt", ...
    std::vector<std::string> valued;     // options followed by a value: "--start-at"
    std::vector<std::string> paths = {}; // of those, the ones whose value names a file: "--record"
    // Where no launcher script chose the folder (a build tree on Linux): the
    // options with which the program enters a folder named beside them
    // itself ("--watch", "--start-at"), and, for the arguments it then does
    // not use, the words after "jogo: ignored ...: " that say how to play a
    // folder (null: nothing is said).
    std::vector<std::string> entering = {};
    const char* ignoredHint = nullptr;
};

// What a program's process entry does before anything else. On Linux: asks
// SDL for a window rather than the terminal's coloured letters unless the
// player chose a video driver and, with eStartSDL::Yes, starts SDL with no
// subsystems, which sets its millisecond counter running before the
// controller takes its clock origin; the launcher script (packaging/) has
// already chosen the working folder, and passes no folder on. Run without
// it (from a build tree), the program enters a folder named beside one of
// `folder.entering` as the launcher would (enterNamedFolder,
// programfolder.h), and says once which arguments it did not use. On
// Windows the program's own entry (windows/entry.h) has taken its arguments
// as UTF-8, chosen where its lines go and started SDL, and there is no
// launcher script: the program enters the
// folder named on its command line, or its own folder, as the launcher would
// (enterProgramFolder, programfolder.h). 0, or the status to exit with after
// the launcher's lines on standard error.
enum class eStartSDL { No, Yes };
int startProcess(int argc, char* argv[], eStartSDL startSDL, const ProgramFolder& folder);

// The flag that asks SDL 1.2 to gather events on a thread of its own, where
// it can (0 on Windows, whose SDL refuses the whole SDL_Init with it).
uint32_t eventThreadFlag();

// The most memory the process has held so far, in MiB: its peak resident set
// on Linux, its peak working set on Windows. For the benchmarks.
double peakMemoryMb();

// --- Files and folders ---------------------------------------------------
// Paths are as the data files and the command line give them, bytes with `/`
// (or, on Windows, `\` too) between folders; on Windows they are UTF-8.

// The system's words for the last failed call here (strerror's, or Windows').
std::string lastSystemError();

// What a file on disk is, as far as the system tells: any write to it changes
// its change time (which no program can set back), a save by renaming changes
// its identity. Times in nanoseconds; the file system's clock may tick more
// coarsely (whole seconds on some), so a file changed within the last second
// is not told apart by it.
struct FileIdentity {
    uint64_t device = 0;
    uint64_t inode = 0; // the file's number on its device
    uint64_t size = 0;
    int64_t modified = 0;
    int64_t changed = 0;
    bool operator==(const FileIdentity& o) const;
};

// True, with its identity in `out`, when `path` is a regular file last
// changed over a second ago (a change from now on gets a later change time,
// so an equal identity later means the same content).
bool settledIdentity(const std::string& path, FileIdentity& out);

// Moves the clock settledIdentity compares change times with `seconds`
// ahead of the system's (0, the game's only setting, is the system's own
// time); returns the shift it replaces. A test settles the files it has just
// written by moving the clock past them instead of waiting the second out;
// it then makes sure itself that each change it makes gets a new identity.
int setFileClockAhead(int seconds);

// A regular file opened for reading. A name that leads to a folder, a FIFO or
// a device (on Windows also CON, NUL, COM1 and their kin) is refused without
// reading from it, and opening never waits: a FIFO may never be written to
// and a device may never end.
class PlainFile {
  public:
    explicit PlainFile(const std::string& path);
    ~PlainFile();
    PlainFile(const PlainFile&) = delete;
    PlainFile& operator=(const PlainFile&) = delete;

    bool isOpen() const { return mHandle != kClosed; }
    uint64_t size() const { return mSize; } // when opened

    // Reads up to `size` bytes into `to`: the count read, fewer only at the
    // end of the file, or -1 when a read fails.
    long long read(char* to, size_t size);

  private:
    static constexpr intptr_t kClosed = -1;
    intptr_t mHandle = kClosed;
    uint64_t mSize = 0;
};

// A file written from its start: created, or emptied when it is there. Each
// write goes straight to the system (the program keeps nothing back), so
// what was written is on disk even when the program then crashes or a signal
// ends it. A name that leads to a folder or a device is refused.
class WrittenFile {
  public:
    explicit WrittenFile(const std::string& path);
    ~WrittenFile();
    WrittenFile(const WrittenFile&) = delete;
    WrittenFile& operator=(const WrittenFile&) = delete;

    // False, with the reason in lastSystemError(), when it could not be made.
    bool isOpen() const { return mHandle != kClosed; }

    // Writes all `size` bytes of `data` after what was written before; false
    // (the reason in lastSystemError()) when the system takes less.
    bool write(const char* data, size_t size);

  private:
    static constexpr intptr_t kClosed = -1;
    intptr_t mHandle = kClosed;
};

enum class ePathKind { Missing, File, Folder, Other };

// What `path` names, following links. Missing covers every path the system
// cannot look at (a name holding a zero byte, a part that is a file).
ePathKind pathKind(const std::string& path);

// True when `path` itself exists, a link counting as there even when what it
// points to is not.
bool pathExists(const std::string& path);

// True when each part of `path` between `/` is the name of its entry byte for
// byte. Windows' file systems find a name in another case, and take `\`
// between folders: there a part that only so finds its entry is false. On
// Linux a name that opens is its entry's: there it is always true.
bool namedExactly(const std::string& path);

// While one lives, every call here that takes a path (PlainFile, pathKind,
// pathExists, settledIdentity) takes a name that is not namedExactly as
// missing: Windows then finds files as Linux and the browser do. jogo-check
// reads a stage so, so that a stage made on Windows is known to play
// everywhere; the game reads names as its system does. They nest. On Linux
// they change nothing.
class ExactNamesOnly {
  public:
    ExactNamesOnly();
    ~ExactNamesOnly();
    ExactNamesOnly(const ExactNamesOnly&) = delete;
    ExactNamesOnly& operator=(const ExactNamesOnly&) = delete;
};

// Calls `each` with the names of the entries of `folder` ("." and ".." left
// out), in the system's order, until it returns false or `most` entries have
// been seen. False when the folder cannot be read.
bool forEachEntry(const std::string& folder, size_t most,
                  const std::function<bool(const std::string&)>& each);

// True when `path` does not depend on the working folder.
bool isAbsolutePath(const std::string& path);

// The working folder's path; empty, with the reason in lastSystemError(),
// when the system cannot tell it.
std::string workingFolder();

// Makes `folder` the working folder while it lives, and puts back the one
// before when it ends (however the scope ends).
class WorkingFolderChange {
  public:
    WorkingFolderChange();
    ~WorkingFolderChange();
    WorkingFolderChange(const WorkingFolderChange&) = delete;
    WorkingFolderChange& operator=(const WorkingFolderChange&) = delete;

    // False, with the reason in `why`, when the working folder cannot be
    // kept or `folder` cannot be entered.
    bool enter(const std::string& folder, std::string& why);

    // Stays in the folder entered: nothing is put back.
    void keep();

  private:
    struct Home;
    std::unique_ptr<Home> mHome;
};

// Tells when one of the files it was given changes on disk (jogo --watch):
// written, replaced by a save that renames, removed, or a folder on its way
// removed, replaced or renamed. Asking costs a non-blocking look when nothing
// happened.
class FileWatch {
  public:
    FileWatch();
    ~FileWatch();
    FileWatch(const FileWatch&) = delete;
    FileWatch& operator=(const FileWatch&) = delete;

    // False when the system gives no watch (then changed() never fires).
    bool ok() const;

    // Watches `files` (relative to the working directory) from now on,
    // besides those already watched; a folder that came back is watched anew.
    void watch(const std::vector<std::string>& files);

    // True when something concerning a watched file happened since the last
    // call; never waits.
    bool changed();

  private:
    struct System;
    std::unique_ptr<System> mSystem;
};

#endif
