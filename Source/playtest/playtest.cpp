#include "playtest.h"

#include "control.h"
#include "files.h"
#include "frameloop.h"
#include "gamedefs.h"
#include "gamerandom.h"
#include "imagefile.h"
#include "jogo.h"
#include "main_jogo.h"
#include "readwatch.h"
#include "replayrun.h"
#include "stage.h"
#include "stagecheck.h"
#include "stagewatch.h"

// Not SDL.h, whose SDL_main would meet the game's (main_jogo.h) on Windows.
#include <SDL_events.h>
#include <SDL_video.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <iostream>
#include <memory>
#include <set>
#include <stdexcept>
#include <vector>

namespace {

// A file that changed is read again once nothing has changed for this long:
// an editor's save is whole by then, and the reload stays within half a second.
constexpr auto kSettle = std::chrono::milliseconds(150);

// Turns a reader's fault into an exception: a file that changes again while
// the stage is being read for a reload must not end the game.
class FaultThrower : public ReadWatcher {
  public:
    void fault(std::ostream& /*stream*/, const std::string& line) override {
        throw std::runtime_error(line);
    }
    void named(eNamedFile /*kind*/, const std::string& /*name*/, int /*number*/,
               const std::function<GenericSurface*()>& use) override {
        use();
    }
};

struct Watching {
    ReadWatcher* previous;
    explicit Watching(ReadWatcher* w) : previous(setReadWatcher(w)) {}
    ~Watching() { setReadWatcher(previous); }
    Watching(const Watching&) = delete;
    Watching& operator=(const Watching&) = delete;
};

int enemiesOut(Control& control) {
    int n = 0;
    for (NPC& npc : control.getNPCs()) {
        n += npc.isOut() ? 1 : 0;
    }
    return n;
}

// The screen while the stage waits for a fix: plain, the colour of a fault.
constexpr uint8_t kWaitingRed = 64, kWaitingGreen = 16, kWaitingBlue = 16;

// How long the waiting screen rests between looks at the files: it has
// nothing to animate, and the reload stays as quick as the game's.
constexpr int kWaitingPauseMs = 10;

// ", 2 warnings" when there are any.
std::string warningsSaid(int warnings) {
    return warnings > 0 ? ", " + countOf(warnings, "warning", "warnings") : "";
}

// The first error of a check, and how many more problems follow it.
std::string firstError(const StageCheck& check) {
    std::string first;
    for (const Diagnostic& d : check.diagnostics) {
        if (d.level == Diagnostic::eError) {
            first = formatDiagnostic(d, "");
            break;
        }
    }
    if (check.errors > 1 || check.warnings > 0) {
        std::string more;
        if (check.errors > 1) {
            more = countOf(check.errors - 1, "more error", "more errors");
        }
        if (check.warnings > 0) {
            more += (more.empty() ? "" : ", ") + countOf(check.warnings, "warning", "warnings");
        }
        first += " (" + more + ")";
    }
    return first;
}

class Playtest final : public FrameObserver {
  public:
    explicit Playtest(const PlaytestOptions& options) : mOptions(options) {}

    void run() {
        std::unique_ptr<Jogo> jogo;
        if (!mOptions.watch) {
            jogo = std::make_unique<Jogo>(); // the game's own loading, faults and all
            start(*jogo->getControl());
        } else {
            mWatch = std::make_unique<StageWatch>(kSettle);
            if (!mWatch->ok()) {
                std::cerr << "jogo: --watch: cannot watch the stage's files: " << lastSystemError()
                          << std::endl;
            }
            Attempt first = attempt();
            std::cout << "Playtest:: watching " << mWatched << " files" << std::endl;
            if (first.control) {
                jogo = std::make_unique<Jogo>(std::move(first.control));
                start(*jogo->getControl());
                if (mWarnings > 0) {
                    jogo->getUI()->setCaption(
                        "Jogo" + captionText(": " + countOf(mWarnings, "warning", "warnings")));
                }
            } else {
                std::cout << "Playtest:: not started, " << countOf(first.errors, "error", "errors")
                          << ": waiting for a fix" << std::endl;
                auto ui = std::make_unique<UI>(waitingCaption(first.why).c_str(), nullptr);
                std::unique_ptr<Control> fixed = waitForAFix(*ui);
                if (!fixed) {
                    return; // Escape while waiting
                }
                jogo = std::make_unique<Jogo>(std::move(fixed), std::move(ui));
                start(*jogo->getControl());
                jogo->getUI()->setCaption(captionText("Jogo: started" + warningsSaid(mWarnings)));
                std::cout << "Playtest:: started, stage from " << mOptions.startAtMs << " ms"
                          << std::endl;
            }
        }

        HeldKeys keys;
        jogo->run(keys, this);
    }

    // After each frame: a stage whose files changed is read again.
    bool frameDone(Jogo& jogo, unsigned int /*mask*/) override {
        if (mWatch && mWatch->changed(StageWatch::Clock::now())) {
            reload(jogo);
        }
        return true;
    }

  private:
    // A reading of the stage: its controller, or why there is none.
    struct Attempt {
        std::unique_ptr<Control> control;
        int errors = 0;  // of the check; 0 when the stage changed while read
        std::string why; // the first error, or the fault met while reading
    };

    // Checks the stage with jogo-check's readers, its lines on standard
    // error, and loads it when it checks clean. Watches every file it names.
    Attempt attempt() {
        Attempt out;
        const StageCheck check = checkStageFolder(false);
        mWatch->watch(check.files); // files named anew, folders come back
        mWatched = check.files.size();
        for (const Diagnostic& d : check.diagnostics) {
            std::cerr << formatDiagnostic(d, "") << "\n";
        }
        std::cerr.flush();
        if (check.errors > 0) {
            out.errors = check.errors;
            out.why = firstError(check);
            return out;
        }
        try {
            FaultThrower thrower;
            Watching watching(&thrower);
            ImageLoadSession decodeOnce; // as the game loads a stage
            auto stage = std::make_unique<Stage>(kStageFile);
            auto player = std::make_unique<PC>(kPlayerFile);
            out.control = std::make_unique<Control>(std::move(stage), std::move(player));
            mWarnings = check.warnings;
        } catch (const std::exception& e) {
            // Changed again while read: the next change reads it once more.
            out.why = e.what();
        }
        return out;
    }

    static std::string waitingCaption(const std::string& why) {
        return captionText("Jogo (waiting for a fix): " + why);
    }

    // The stage did not check clean at the start: a plain screen in the
    // window, the first error in its caption, until a change to its files
    // makes it check clean (its controller) or Escape (null).
    std::unique_ptr<Control> waitForAFix(UI& ui) {
        unsigned int mask = 0; // the keys count once the stage plays
        bool done = false;
        GenericSurface* screen = ui.getScreen();
        const uint32_t plain = SDL_MapRGB(screen->format, kWaitingRed, kWaitingGreen, kWaitingBlue);
        while (!done) {
            SDL_Event e;
            while (SDL_PollEvent(&e)) {
                applyEvent(e, mask, done);
            }
            SDL_FillRect(screen, nullptr, plain);
            ui.flip();
            if (!done && mWatch->changed(StageWatch::Clock::now())) {
                Attempt again = attempt();
                if (again.control) {
                    return std::move(again.control);
                }
                ui.setCaption(waitingCaption(again.why));
                notReloaded(again);
            }
            pauseFrameLoop(kWaitingPauseMs);
        }
        return nullptr;
    }

    void notReloaded(const Attempt& a) {
        if (a.errors > 0) {
            std::cout << "Playtest:: not reloaded, " << countOf(a.errors, "error", "errors")
                      << std::endl;
        } else {
            std::cout << "Playtest:: not reloaded, changed while read: " << a.why << std::endl;
        }
    }

    // The stage clock starts here, with the window open, from --start-at.
    void start(Control& control) {
        control.startAt(mOptions.startAtMs);
        if (mOptions.startAt) {
            std::cout << "Playtest:: starting at " << mOptions.startAtMs << " ms, "
                      << enemiesOut(control) << " enemies already out" << std::endl;
        }
    }

    void reload(Jogo& jogo) {
        Attempt fresh = attempt();
        if (!fresh.control) {
            jogo.getUI()->setCaption(captionText("Jogo: " + fresh.why));
            notReloaded(fresh);
            return;
        }
        start(*fresh.control);
        jogo.replaceControl(std::move(fresh.control));
        ++mReloads;
        jogo.getUI()->setCaption(captionText("Jogo: reloaded (" + std::to_string(mReloads) + ")" +
                                             warningsSaid(mWarnings)));
        std::cout << "Playtest:: reloaded, stage from " << mOptions.startAtMs << " ms" << std::endl;
    }

    PlaytestOptions mOptions;
    std::unique_ptr<StageWatch> mWatch;
    size_t mWatched = 0; // files the last check named
    int mWarnings = 0;   // of the stage playing
    int mReloads = 0;    // good reloads so far
};

} // namespace

std::string captionText(const std::string& text) {
    std::string out;
    for (size_t i = 0; i < text.size();) {
        const unsigned char c = static_cast<unsigned char>(text[i]);
        size_t length = c < 0x80         ? 1
                        : (c >> 5) == 6  ? 2
                        : (c >> 4) == 14 ? 3
                        : (c >> 3) == 30 ? 4
                                         : 0;
        for (size_t k = 1; k < length; ++k) {
            if (i + k >= text.size() || (static_cast<unsigned char>(text[i + k]) >> 6) != 2) {
                length = 0;
                break;
            }
        }
        // No overlong form, no UTF-16 surrogate, nothing past U+10FFFF.
        const unsigned char next = length > 1 ? static_cast<unsigned char>(text[i + 1]) : 0;
        if ((length == 2 && c < 0xC2) || (length == 3 && c == 0xE0 && next < 0xA0) ||
            (length == 3 && c == 0xED && next >= 0xA0) ||
            (length == 4 &&
             ((c == 0xF0 && next < 0x90) || (c == 0xF4 && next >= 0x90) || c > 0xF4))) {
            length = 0;
        }
        if (out.size() + std::max<size_t>(length, 1) > kLongestCaption) {
            return out + "...";
        }
        if (length == 0 || (length == 1 && (c < 0x20 || c == 0x7F))) {
            out += '?';
            ++i;
        } else {
            out.append(text, i, length);
            i += length;
        }
    }
    return out;
}

bool parseStartAt(const std::string& text, int& ms) {
    return parseSeconds(text, kLatestStartAt, ms);
}

int readPlaytestOptions(int argc, char* argv[], PlaytestOptions& options, std::ostream& err) {
    OptionValues values;
    if (const int status = readOptions(jogoOptions(), argc, argv, values, err)) {
        return status;
    }
    options.watch = values["--watch"].given;
    options.startAt = values["--start-at"].given;
    if (options.startAt) {
        options.startAtMs = values["--start-at"].ms;
    }
    options.help = values["--help"].given;
    options.record = values["--record"].text;
    options.replay = values["--replay"].text;
    options.verify = values["--verify"].given;
    return 0;
}

int playtestMain(int argc, char* argv[]) {
    PlaytestOptions options;
    if (const int status = readPlaytestOptions(argc, argv, options, std::cerr)) {
        return status;
    }
    if (options.help) {
        std::cout << usageLine(jogoOptions()) << "\n" << helpText(jogoOptions()) << std::flush;
        return 0;
    }
    if (!options.record.empty()) {
        std::exit(recordGame(options.record));
    }
    if (!options.replay.empty()) {
        std::exit(replayGame(options.replay, options.verify));
    }
    if (!options.watch && !options.startAt) {
        return SDL_main(argc, argv); // the game as it always was
    }
    seedRandColumns();
    // As the game: the window is still open at exit; SDL shuts down then.
    std::exit(guardFrames([&options] { Playtest(options).run(); }));
}
