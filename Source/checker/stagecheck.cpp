#include "stagecheck.h"

#include "SDL_collide.h"
#include "datafile.h"
#include "enumerations.h"
#include "filenotes.h"
#include "files.h"
#include "gamedefs.h"
#include "imagedecode.h"
#include "imagefile.h"
#include "imagenotes.h"
#include "pc.h"
#include "printable.h"
#include "readwatch.h"
#include "stage.h"
#include "surfaces.h"
#include "tokenreader.h"

#include <SDL.h>

#include <cerrno>
#include <cstring>
#include <functional>
#include <iostream>
#include <map>
#include <set>
#include <sstream>

namespace {

struct Where {
    std::string file; // empty: no data file was being read
    int line = 0;
    int column = 0;
};

// The token the innermost reader is at.
Where here() {
    Where w;
    if (const TokenReader* reader = TokenReader::innermost()) {
        const TokenReader::Place p = reader->place();
        w = {reader->file(), p.line, p.column};
    }
    return w;
}

// What the checker's watcher throws in place of the game's exit.
struct Fault {
    std::string text; // the game's line
    Where where;
};

// A player or enemy file, as far as its reader got.
struct ActorRecord {
    ActorRecord(std::string name, eDataFile layout) : file(std::move(name)), kind(layout) {}
    std::string file;
    eDataFile kind;
    bool ownFault = false;        // the file's own reading stopped
    bool mainFrameFailed = false; // a MainSprite frame's image did not load
    bool anyFrame = false;
    Where firstFrame;
    std::map<int, Where> firstOfState;
};

// The game's lines go nowhere while one lives.
struct QuietStreams {
    std::streambuf* out = std::cout.rdbuf(nullptr);
    std::streambuf* err = std::cerr.rdbuf(nullptr);
    ~QuietStreams() {
        std::cout.rdbuf(out);
        std::cerr.rdbuf(err);
    }
};

class Checker : public ReadWatcher {
  public:
    Checker(StageCheck& result, bool keepBackground)
        : mResult(result), mKeepBackground(keepBackground) {}

    void fault(std::ostream& /*stream*/, const std::string& line) override {
        throw Fault{line, here()};
    }

    void named(eNamedFile kind, const std::string& name, int number,
               const std::function<GenericSurface*()>& use) override {
        const Where where = here();
        // Refused, then read on as the game reads it, so that one fault
        // says one thing. A name that is no file is the game's to refuse
        // (a byte-order mark before the first name, say), with its notes.
        if (pathKind(name) == ePathKind::File) {
            disguisedName(name, where);
        }
        switch (kind) {
        case eNamedFile::Background:
            background(name, where, use);
            break;
        case eNamedFile::EnemyFile:
            enemy(name, number, where, use);
            break;
        case eNamedFile::Frame:
            frame(name, number, where, use);
            break;
        }
    }

    void checkStage() {
        ++mResult.dataFiles;
        used(kStageFile);
        try {
            Stage stage(kStageFile);
            extraRecordWarnings(eDataFile::Stage, kStageFile);
        } catch (const Fault& f) {
            readError(f, eDataFile::Stage, kStageFile);
        } catch (const std::exception&) {
            // What the controller says of any other exception from the stage.
            error(Fault{"Exception during stage creation", {}}, kStageFile);
        }
    }

    void checkPlayer() {
        ActorRecord player(kPlayerFile, eDataFile::Player);
        try {
            readActor(player, [] { PC pc(kPlayerFile); });
        } catch (const std::exception& e) {
            error(Fault{std::string("uncaught exception: ") + e.what(), {}}, kPlayerFile);
        }
    }

    // After the stage and the player: the images that loaded, together,
    // against the page's budget (each file once, as the page decodes it).
    void checkPhoneBudget() {
        if (mStagePixels > kPhoneStagePixels) {
            warning({}, "the stage's " +
                            countOf(static_cast<long long>(mSized.size()), "image", "images") +
                            " come to " + groupedNumber(mStagePixels) + " pixels, more than the " +
                            groupedNumber(kPhoneStagePixels) +
                            " the page holds: too large for phones' browsers");
        }
    }

  private:
    void background(const std::string& name, const Where& where,
                    const std::function<GenericSurface*()>& use) {
        countImage(name);
        try {
            GenericSurface* bg = use();
            phoneSize(name, bg, where);
            mBackgroundHeight = bg->h;
            mResult.stageMs = stageLengthMs(bg->h);
            if (bg->w < kScreenWidth) {
                warning(where, "background " + name + " is " + std::to_string(bg->w) +
                                   " pixels wide, narrower than the " +
                                   std::to_string(kScreenWidth) +
                                   "-pixel screen: part of the screen is never painted");
            }
            if (bg->h < kScreenHeight) {
                warning(where, "background " + name + " is " + std::to_string(bg->h) +
                                   " pixels tall, shorter than the " +
                                   std::to_string(kScreenHeight) +
                                   "-pixel screen: part of the screen is never painted");
            }
            if (bg->w > kScreenWidth) {
                warning(where, "background " + name + " is " + std::to_string(bg->w) +
                                   " pixels wide, wider than the " + std::to_string(kScreenWidth) +
                                   "-pixel screen: only its left " + std::to_string(kScreenWidth) +
                                   " columns ever show");
            }
            int x = 0, y = 0;
            if (seeThrough(bg, x, y)) {
                warning(where, "background " + name +
                                   " has pixels that are not fully opaque, the first at x " +
                                   std::to_string(x) + ", y " + std::to_string(y) +
                                   ": moving sprites leave trails over them");
            }
            for (const std::string& w : imageWarnings(name)) {
                warning(where, w);
            }
            if (mKeepBackground) {
                mResult.background.reset(SDL_ConvertSurface(bg, bg->format, SDL_SWSURFACE));
            }
        } catch (const Fault& f) {
            if (f.text == "Stage:: error loading background: " + name) {
                nameError(f, name, kStageFile, true);
            } else {
                error(f, kStageFile);
            }
        }
    }

    void enemy(const std::string& name, int time, const Where& where,
               const std::function<GenericSurface*()>& use) {
        mResult.enemies.push_back({name, time});
        if (time < 0) {
            warning(where, name + " comes out at " + std::to_string(time) +
                               " ms, before the stage starts: it comes out at once");
        }
        if (mBackgroundHeight >= 0 && time >= stageLengthMs(mBackgroundHeight)) {
            warning(where, name + " comes out at " + std::to_string(time) +
                               " ms, after the stage has ended at " +
                               std::to_string(stageLengthMs(mBackgroundHeight)) + " ms");
        }
        if (!mEnemyFiles.insert(name).second) {
            return; // each enemy file is read once
        }
        ActorRecord actor(name, eDataFile::Enemy);
        readActor(actor, [&] { use(); });
    }

    void frame(const std::string& name, int state, const Where& where,
               const std::function<GenericSurface*()>& use) {
        if (mActor == nullptr) {
            use(); // frames come only from player and enemy files
            return;
        }
        ActorRecord& actor = *mActor;
        if (!actor.anyFrame) {
            actor.anyFrame = true;
            actor.firstFrame = where;
        }
        actor.firstOfState.emplace(state, where);
        const bool firstTime = mFrameImages.insert(name).second;
        countImage(name);
        try {
            GenericSurface* image = use();
            // Only the flying frames make an actor hittable: explosion frames
            // that fade out are meant to stop colliding.
            if (state == MainSprite && mFlyingFrames.insert(name).second) {
                frameWarnings(image, name, where);
            }
            if (firstTime) {
                phoneSize(name, image, where);
                for (const std::string& w : imageWarnings(name)) {
                    warning(where, w);
                }
            }
        } catch (const Fault& f) {
            actor.mainFrameFailed = actor.mainFrameFailed || state == MainSprite;
            if (firstTime && f.text == "SpriteBase:: Error getting sprite" + name) {
                nameError(f, name, actor.file, true);
            } else if (firstTime) {
                error(f, actor.file);
            }
        }
    }

    // Reads one player or enemy file through `build`: its first fault, then,
    // if it was read to the end, what its frames as a whole say.
    void readActor(ActorRecord& actor, const std::function<void()>& build) {
        struct Current {
            ActorRecord*& slot;
            ActorRecord* outer;
            ~Current() { slot = outer; }
        } current{mActor, mActor};
        mActor = &actor;
        ++mResult.dataFiles;
        used(actor.file);
        try {
            build();
        } catch (const Fault& f) {
            // A MainSprite image that did not load already said why there is
            // no MainSprite frame.
            const std::string noMainFrame =
                "SpriteBase:: a non-existing sprite was requested, state=" +
                std::to_string(MainSprite) + " step=0";
            if (actor.mainFrameFailed && f.text == noMainFrame) {
                // said already
            } else if (f.where.file != actor.file && !f.where.file.empty()) {
                // The file itself did not load: the fault of its name in the stage.
                nameError(f, actor.file, actor.file, false);
                actor.ownFault = true;
            } else {
                readError(f, actor.kind, actor.file);
                actor.ownFault = true;
                if (f.text == noMainFrame) {
                    // The game's line names no file: the note does.
                    const Where& at = f.where.file.empty() ? Where{actor.file, 0, 0} : f.where;
                    mResult.diagnostics.push_back(
                        {Diagnostic::eNote, at.file, at.line, at.column,
                         actor.file + " gives no frame for state " + std::to_string(MainSprite) +
                             ", the one " +
                             (actor.kind == eDataFile::Player ? "the ship" : "an enemy") +
                             " flies in: it needs one at least"});
                }
            }
        }
        if (!actor.ownFault) {
            kindWarnings(actor);
            extraRecordWarnings(actor.kind, actor.file);
        }
    }

    // A fault of the file's own reading, with what was expected there.
    void readError(const Fault& f, eDataFile kind, const std::string& file) {
        Fault at = f;
        std::vector<Diagnostic> notes;
        if (f.where.file == file && f.where.line > 0) {
            const std::string text = fileText(file);
            const ReadFault r =
                explainReadFault(kind, text, offsetOf(text, f.where.line, f.where.column));
            if (r.known) {
                at.where = whereIn(file, text, r.errorAt);
                for (const FileNote& n : r.notes) {
                    notes.push_back(noteAt(file, text, n));
                }
            }
        }
        error(at, file);
        mResult.diagnostics.insert(mResult.diagnostics.end(), notes.begin(), notes.end());
    }

    // A file or image that did not load, with what its name may have got
    // wrong, and for an `image` that is there, what it is.
    void nameError(const Fault& f, const std::string& name, const std::string& fallbackFile,
                   bool image) {
        error(f, fallbackFile);
        if (f.where.file.empty() || f.where.line <= 0) {
            return;
        }
        const std::string text = fileText(f.where.file);
        const size_t at = offsetOf(text, f.where.line, f.where.column);
        for (const FileNote& n : nameNotes(name, text, at)) {
            mResult.diagnostics.push_back(noteAt(f.where.file, text, n));
        }
        if (image && pathKind(name) == ePathKind::File) {
            for (const std::string& n : imageFaultNotes(name)) {
                mResult.diagnostics.push_back(noteAt(f.where.file, text, {at, n}));
            }
        }
    }

    void extraRecordWarnings(eDataFile kind, const std::string& file) {
        const std::string text = fileText(file);
        for (const FileNote& n : extraRecords(kind, text)) {
            warning(whereIn(file, text, n.offset), n.text);
        }
    }

    // The text the game read; empty when it cannot be read again.
    static std::string fileText(const std::string& file) {
        std::string text;
        readDataFile(file, text);
        return text;
    }

    static Where whereIn(const std::string& file, const std::string& text, size_t offset) {
        const TokenReader::Place p = TokenReader::placeOf(text, offset);
        Where w;
        w.file = file;
        w.line = p.line;
        w.column = p.column;
        return w;
    }

    static Diagnostic noteAt(const std::string& file, const std::string& text, const FileNote& n) {
        const TokenReader::Place p = TokenReader::placeOf(text, n.offset);
        return {Diagnostic::eNote, file, p.line, p.column, n.text};
    }

    // Whether the background lets the screen show through anywhere, by the
    // blit's own rule: a colour key, or blending with an alpha below 255.
    // Gives the first such pixel.
    static bool seeThrough(GenericSurface* s, int& px, int& py) {
        const SDL_PixelFormat* format = s->format;
        uint32_t key = 0;
        const bool keyed = surfaceColorKey(s, key);
        const bool blended = surfaceBlends(s);
        if (blended && format->Amask == 0 && surfaceAlpha(s) != SDL_ALPHA_OPAQUE) {
            px = py = 0;
            return true;
        }
        const bool perPixel = blended && format->Amask != 0;
        const int bytes = format->BytesPerPixel;
        if ((!keyed && !perPixel) || bytes < 1 || bytes > 4) {
            return false;
        }
        for (int y = 0; y < s->h; ++y) {
            const uint8_t* row =
                static_cast<const uint8_t*>(s->pixels) + static_cast<ptrdiff_t>(y) * s->pitch;
            for (int x = 0; x < s->w; ++x) {
                const uint32_t value = PixelValue(row + static_cast<ptrdiff_t>(x) * bytes, bytes);
                Uint8 r, g, b, a;
                SDL_GetRGBA(value, s->format, &r, &g, &b, &a);
                if ((keyed && value == key) || (perPixel && a != SDL_ALPHA_OPAQUE)) {
                    px = x;
                    py = y;
                    return true;
                }
            }
        }
        return false;
    }

    void kindWarnings(const ActorRecord& actor) {
        if (!actor.anyFrame) {
            return;
        }
        const auto& states = actor.firstOfState;
        const bool exploding = states.count(Exploding) != 0;
        if (!exploding) {
            warning(actor.firstFrame,
                    "no explosion frames (state 5): it vanishes at once when hit");
        }
        for (const auto& [state, where] : states) {
            switch (state) {
            case eInitial:
                warning(where, "frames for state 0, which the game never shows (the ship leaves "
                               "it before the first frame)");
                break;
            case Invulnerable:
            case SteerLeft:
            case SteerRight:
                warning(where, "frames for state " + std::to_string(state) +
                                   ", which the game never enters");
                break;
            case Remove:
                if (!exploding) {
                    warning(where, "frames for state 6, which the game never enters without "
                                   "explosion frames (state 5)");
                }
                break;
            default:
                break;
            }
        }
    }

    // A frame collides only where its pixels are solid by the collision
    // test's own rule, whatever the image's layout.
    void frameWarnings(GenericSurface* image, const std::string& name, const Where& where) {
        long long solid = 0;
        for (int y = 0; y < image->h; ++y) {
            for (int x = 0; x < image->w; ++x) {
                solid += SDL_CollideTransparentPixelTest(image, x, y);
            }
        }
        const long long all = static_cast<long long>(image->w) * image->h;
        if (solid == 0) {
            warning(where, "frame " + name + " has no fully opaque pixel: it can never collide");
        } else if (solid == all) {
            warning(where,
                    "frame " + name + " has no transparent pixel: it collides as its whole " +
                        std::to_string(image->w) + "x" + std::to_string(image->h) + " rectangle");
        }
    }

    // An image that loaded, first time of its name: its pixels count once
    // towards the stage's, and one over Safari's canvas limit is said.
    void phoneSize(const std::string& name, GenericSurface* image, const Where& where) {
        if (!mSized.insert(name).second) {
            return;
        }
        const long long pixels = static_cast<long long>(image->w) * image->h;
        mStagePixels += pixels;
        if (pixels > kPhoneCanvasPixels) {
            warning(where, "image " + name + " is " + std::to_string(image->w) + " x " +
                               std::to_string(image->h) + " pixels, more than the " +
                               groupedNumber(kPhoneCanvasPixels) +
                               " of a canvas in Safari on iPhones and iPads: too large for "
                               "phones' browsers");
        }
    }

    void countImage(const std::string& name) {
        if (mImageNames.insert(name).second) {
            ++mResult.images;
        }
        used(name);
    }

    // A name holding a character that draws nothing or turns the text around
    // it (printable.h) is refused, with a note saying why, though the game
    // would read it: such a name shows as another, as a file's name on a
    // player's screen and in these lines.
    void disguisedName(const std::string& name, const Where& where) {
        size_t at = 0;
        const char32_t c = disguisingCharacter(name, at);
        if (c == 0) {
            return;
        }
        static const char* digits = "0123456789ABCDEF";
        std::string code = "U+";
        for (int shift = 12; shift >= 0; shift -= 4) {
            code += digits[(c >> shift) & 15];
        }
        error(Fault{"the name `" + printable(name, 60) + "` holds " + code +
                        ", a character that draws nothing or turns the text around it",
                    where},
              kStageFile);
        add(Diagnostic::eNote, where,
            "a name with one shows as another name; name the file again without it", kStageFile);
    }

    void used(const std::string& name) {
        if (mUsedFiles.insert(name).second) {
            mResult.files.push_back(name);
        }
    }

    void error(const Fault& f, const std::string& fallbackFile) {
        add(Diagnostic::eError, f.where, f.text, fallbackFile);
    }

    void warning(const Where& where, const std::string& text) {
        add(Diagnostic::eWarning, where, text, kStageFile);
    }

    void add(Diagnostic::eLevel level, const Where& where, const std::string& text,
             const std::string& fallbackFile) {
        if (where.file.empty()) {
            mResult.diagnostics.push_back({level, fallbackFile, 0, 0, text});
        } else {
            mResult.diagnostics.push_back({level, where.file, where.line, where.column, text});
        }
        ++(level == Diagnostic::eError ? mResult.errors : mResult.warnings);
    }

    StageCheck& mResult;
    bool mKeepBackground;
    ActorRecord* mActor = nullptr;
    int mBackgroundHeight = -1; // not loaded
    std::set<std::string> mEnemyFiles;
    std::set<std::string> mFrameImages;
    std::set<std::string> mFlyingFrames;
    std::set<std::string> mImageNames;
    std::set<std::string> mUsedFiles;
    std::set<std::string> mSized;
    long long mStagePixels = 0; // of the images in mSized
};

// "stage 60000 ms long, 43 enemies, the last at 58000 ms".
std::string stageSummary(const StageCheck& check) {
    std::string s = check.stageMs < 0 ? "stage length unknown (no background)"
                                      : "stage " + std::to_string(check.stageMs) + " ms long";
    if (check.enemies.empty()) {
        return s + ", no enemies";
    }
    int last = check.enemies.front().time;
    for (const StageCheck::Enemy& e : check.enemies) {
        last = std::max(last, e.time);
    }
    return s + ", " + countOf(static_cast<int>(check.enemies.size()), "enemy", "enemies") +
           ", the last at " + std::to_string(last) + " ms";
}

} // namespace

std::string formatDiagnostic(const Diagnostic& d, const std::string& folder) {
    std::string where = (!d.file.empty() && d.file[0] == '/' ? "" : folder) + d.file;
    if (d.line > 0) {
        where += ":" + std::to_string(d.line) + ":" + std::to_string(d.column);
    }
    const char* level = d.level == Diagnostic::eError     ? ": error: "
                        : d.level == Diagnostic::eWarning ? ": warning: "
                                                          : ": note: ";
    return where + level + d.text;
}

StageCheck checkStageFolder(bool keepBackground) {
    StageCheck result;
    QuietStreams quiet;
    Checker checker(result, keepBackground);
    struct Watching {
        ReadWatcher* previous;
        ~Watching() { setReadWatcher(previous); }
    } watching{setReadWatcher(&checker)};
    ImageLoadSession decodeOnce; // as the game loads a stage
    ExactNamesOnly everywhere;   // names as Linux and the browser read them
    checker.checkStage();
    checker.checkPlayer();
    checker.checkPhoneBudget();
    return result;
}

std::string countOf(long long n, const char* one, const char* many) {
    return std::to_string(n) + " " + (n == 1 ? one : many);
}

std::string groupedNumber(long long n) {
    std::string digits = std::to_string(n < 0 ? -n : n);
    for (size_t at = digits.size(); at > 3; at -= 3) {
        digits.insert(at - 3, ",");
    }
    return (n < 0 ? "-" : "") + digits;
}

std::string checkSummary(const StageCheck& check, bool strict) {
    return "jogo-check: " + countOf(check.errors, "error", "errors") + ", " +
           countOf(check.warnings, "warning", "warnings") + " in " +
           countOf(check.dataFiles, "data file", "data files") + " and " +
           countOf(check.images, "image", "images") + "; " + stageSummary(check) +
           (strict && check.warnings > 0 ? " (--strict: warnings count as errors)" : "");
}
