#include "playtest.h"

#include "control.h"
#include "gamedefs.h"
#include "imagefile.h"
#include "jogo.h"
#include "main_jogo.h"
#include "platform.h"
#include "readwatch.h"
#include "replayrun.h"
#include "stage.h"
#include "stagecheck.h"
#include "stagewatch.h"

#include <chrono>
#include <cstdlib>
#include <ctime>
#include <iostream>
#include <memory>
#include <set>
#include <stdexcept>
#include <vector>

namespace {

const char* const kUsage =
    "usage: jogo [--watch] [--start-at SECONDS] | --record FILE | --replay FILE [--verify]";

const char* const kHelp =
    "Plays the stage in the working directory (data/fase1.txt and the files it names).\n"
    "Arrow keys steer, Escape quits.\n"
    "\n"
    "  --watch             play on while you edit the stage: when a file it uses\n"
    "                      changes, read the whole stage again; if it is broken,\n"
    "                      print jogo-check's lines on standard error and play on,\n"
    "                      otherwise start it again with the new files\n"
    "  --start-at SECONDS  start the stage as it is SECONDS after its start (whole\n"
    "                      or decimal, such as 40 or 12.5; 0 to 86400): the scenery\n"
    "                      at its row, the enemies due earlier already falling\n"
    "  --record FILE       write the run to FILE as you play (a replay)\n"
    "  --replay FILE       play the replay in FILE back in the window; Escape ends it\n"
    "  --verify            with --replay: no window, as fast as it goes; exit 0 when\n"
    "                      the game prints the lines recorded, 1 at the first difference\n"
    "  -h, --help          print this help\n";

// A file that changed is read again once nothing has changed for this long:
// an editor's save is whole by then, and the reload stays within half a second.
constexpr auto kSettle = std::chrono::milliseconds(150);

// Notes the files the game's readers name while it loads, and lets them load
// as the game would (faults go on to end the game its own way).
class NameRecorder : public ReadWatcher {
  public:
    std::vector<std::string> files;

    void fault(std::ostream& /*stream*/, const std::string& /*line*/) override {}
    void named(eNamedFile /*kind*/, const std::string& name, int /*number*/,
               const std::function<GenericSurface*()>& use) override {
        if (mSeen.insert(name).second) {
            files.push_back(name);
        }
        use();
    }

  private:
    std::set<std::string> mSeen;
};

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

class Playtest {
  public:
    explicit Playtest(const PlaytestOptions& options) : mOptions(options) {}

    void run() {
        std::unique_ptr<Control> control;
        NameRecorder names;
        {
            Watching watching(&names);
            control = std::make_unique<Control>();
        }
        Jogo jogo(std::move(control));
        if (mOptions.watch) {
            mWatch = std::make_unique<StageWatch>(kSettle);
            if (!mWatch->ok()) {
                std::cerr << "jogo: --watch: cannot watch the stage's files: " << lastSystemError()
                          << std::endl;
            }
            names.files.insert(names.files.begin(), {kStageFile, kPlayerFile});
            mWatch->watch(names.files);
            std::cout << "Playtest:: watching " << names.files.size() << " files" << std::endl;
        }
        start(*jogo.getControl());

        bool more = true;
        while (more) {
            more = jogo.frame();
            if (mWatch && mWatch->changed(StageWatch::Clock::now())) {
                reload(jogo);
            }
            yieldFrame();
        }
    }

  private:
    // The stage clock starts here, with the window open, from --start-at.
    void start(Control& control) {
        control.startAt(mOptions.startAtMs);
        if (mOptions.startAt) {
            std::cout << "Playtest:: starting at " << mOptions.startAtMs << " ms, "
                      << enemiesOut(control) << " enemies already out" << std::endl;
        }
    }

    void reload(Jogo& jogo) {
        const StageCheck check = checkStageFolder(false);
        mWatch->watch(check.files); // files named anew, folders come back
        for (const Diagnostic& d : check.diagnostics) {
            std::cerr << formatDiagnostic(d, "") << "\n";
        }
        std::cerr.flush();
        if (check.errors > 0) {
            for (const Diagnostic& d : check.diagnostics) {
                if (d.level == Diagnostic::eError) {
                    jogo.getUI()->setCaption("Jogo: " + formatDiagnostic(d, ""));
                    break;
                }
            }
            std::cout << "Playtest:: not reloaded, " << check.errors
                      << (check.errors == 1 ? " error" : " errors") << std::endl;
            return;
        }
        std::unique_ptr<Control> fresh;
        try {
            FaultThrower thrower;
            Watching watching(&thrower);
            ImageLoadSession decodeOnce; // as the game loads a stage
            auto stage = std::make_unique<Stage>(kStageFile);
            auto player = std::make_unique<PC>(kPlayerFile);
            fresh = std::make_unique<Control>(std::move(stage), std::move(player));
        } catch (const std::exception& e) {
            // Changed again while read: the next change reads it once more.
            jogo.getUI()->setCaption(std::string("Jogo: ") + e.what());
            std::cout << "Playtest:: not reloaded, changed while read: " << e.what() << std::endl;
            return;
        }
        start(*fresh);
        jogo.replaceControl(std::move(fresh));
        jogo.getUI()->setCaption("Jogo: reloaded");
        std::cout << "Playtest:: reloaded, stage from " << mOptions.startAtMs << " ms" << std::endl;
    }

    PlaytestOptions mOptions;
    std::unique_ptr<StageWatch> mWatch;
};

} // namespace

bool parseStartAt(const std::string& text, int& ms) {
    long long whole = 0;
    size_t i = 0;
    for (; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i) {
        whole = whole * 10 + (text[i] - '0');
        if (whole > kLatestStartAt) {
            return false;
        }
    }
    if (i == 0) {
        return false;
    }
    long long thousandths = 0;
    if (i < text.size()) {
        if (text[i] != '.' || i + 1 == text.size() || text.size() - (i + 1) > 3) {
            return false;
        }
        int scale = 100;
        for (++i; i < text.size(); ++i, scale /= 10) {
            if (text[i] < '0' || text[i] > '9') {
                return false;
            }
            thousandths += (text[i] - '0') * scale;
        }
    }
    const long long total = whole * 1000 + thousandths;
    if (total > static_cast<long long>(kLatestStartAt) * 1000) {
        return false;
    }
    ms = static_cast<int>(total);
    return true;
}

int readPlaytestOptions(int argc, char* argv[], PlaytestOptions& options, std::ostream& err) {
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        if (arg == "--") {
            break;
        } else if (arg == "--watch") {
            options.watch = true;
        } else if (arg == "--start-at" || arg.rfind("--start-at=", 0) == 0) {
            const bool joined = arg != "--start-at";
            if (!joined && i + 1 >= argc) {
                err << "jogo: --start-at needs a time in seconds\n" << kUsage << std::endl;
                return 2;
            }
            const std::string value = joined ? arg.substr(11) : argv[++i];
            if (!parseStartAt(value, options.startAtMs)) {
                err << "jogo: --start-at needs seconds from 0 to " << kLatestStartAt
                    << ", such as 40 or 12.5, not '" << value << "'\n"
                    << kUsage << std::endl;
                return 2;
            }
            options.startAt = true;
        } else if (arg == "--record" || arg == "--replay" || arg.rfind("--record=", 0) == 0 ||
                   arg.rfind("--replay=", 0) == 0) {
            const std::string name = arg.substr(0, 8);
            const bool joined = arg.size() > 8;
            if ((!joined && i + 1 >= argc) || (joined && arg.size() == 9)) {
                err << "jogo: " << name << " needs a file\n" << kUsage << std::endl;
                return 2;
            }
            (name == "--record" ? options.record : options.replay) =
                joined ? arg.substr(9) : argv[++i];
        } else if (arg == "--verify") {
            options.verify = true;
        } else if (arg == "-h" || arg == "--help") {
            options.help = true;
        }
        // Anything else is left alone, as the game always has: the launcher
        // is the one that turns down what it does not know.
    }
    const char* clash = nullptr;
    if (options.verify && options.replay.empty()) {
        clash = "--verify goes with --replay FILE";
    } else if (!options.record.empty() && !options.replay.empty()) {
        clash = "--record and --replay do not go together";
    } else if ((!options.record.empty() || !options.replay.empty()) &&
               (options.watch || options.startAt)) {
        // A run is recorded and replayed whole, from the stage's start.
        clash = "--record and --replay go with no --watch or --start-at";
    }
    if (clash != nullptr) {
        err << "jogo: " << clash << "\n" << kUsage << std::endl;
        return 2;
    }
    return 0;
}

int playtestMain(int argc, char* argv[]) {
    PlaytestOptions options;
    if (const int status = readPlaytestOptions(argc, argv, options, std::cerr)) {
        return status;
    }
    if (options.help) {
        std::cout << kUsage << "\n" << kHelp << std::flush;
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
    // As the game does before anything loads: each enemy draws its column.
    std::srand(static_cast<unsigned>(std::time(nullptr)));
    try {
        Playtest(options).run();
    } catch (...) {
        std::cerr << "uncaught exception" << std::endl;
        std::exit(1);
    }
    // As the game: the window is still open; SDL shuts down at exit.
    std::exit(0);
}
