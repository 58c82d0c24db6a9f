#include "filenotes.h"

#include "enumerations.h"
#include "platform.h"
#include "stagecheck.h"
#include "tokenreader.h"

#include <algorithm>
#include <climits>
#include <optional>

namespace {

// What the game's readers read, value by value, in their order (stage.cpp,
// npc.cpp, pc.cpp and ActorFile::readFrames read them; these are the names
// a stage maker knows them by).
struct Field {
    const char* name;
    bool number;
};

struct Layout {
    std::vector<Field> head; // before the count
    const char* count;
    const char* one; // what the count counts
    const char* many;
    std::vector<Field> record;
    bool countAboveZero; // a count of 0 or less stops the reader
    int stateField;      // index into record, -1 for none
    int lowestState;     // the reader's lowest valid state
};

const Layout& layoutOf(eDataFile kind) {
    static const Layout stage{{{"the background's name", false}},
                              "the enemy count",
                              "enemy",
                              "enemies",
                              {{"the file", false},
                               {"the appearance time", true},
                               {"the first kept number", true},
                               {"the second kept number", true}},
                              false,
                              -1,
                              0};
    static const std::vector<Field> frame = {
        {"the image", false}, {"the state", true}, {"the time on screen", true}};
    static const Layout player{{}, "the frame count", "frame", "frames", frame, true, 1, eInitial};
    // An enemy may not wait in state 0 (NPC::NPC).
    static const Layout enemy{{{"leading value 1 of 7", false},
                               {"leading value 2 of 7", false},
                               {"leading value 3 of 7", true},
                               {"leading value 4 of 7", false},
                               {"leading value 5 of 7, the attack interval", true},
                               {"leading value 6 of 7, the score", true},
                               {"leading value 7 of 7, the health", true}},
                              "the frame count",
                              "frame",
                              "frames",
                              frame,
                              true,
                              1,
                              Invulnerable};
    switch (kind) {
    case eDataFile::Stage:
        return stage;
    case eDataFile::Player:
        return player;
    case eDataFile::Enemy:
        break;
    }
    return enemy;
}

// The blanks of the stream's >> in the classic locale.
bool blank(char c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}

size_t tokenEnd(const std::string& text, size_t start) {
    size_t end = std::min(start, text.size());
    while (end < text.size() && !blank(text[end])) {
        ++end;
    }
    return end;
}

// How many bytes >> int takes of a number that it read at `start`.
size_t numberEnd(const std::string& text, size_t start) {
    size_t i = start;
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) {
        ++i;
    }
    while (i < text.size() && text[i] >= '0' && text[i] <= '9') {
        ++i;
    }
    return i;
}

// A whole decimal number (sign and digits only): one the game could not
// read is out of the int range.
bool allDigits(const std::string& token) {
    const size_t from = !token.empty() && (token[0] == '+' || token[0] == '-') ? 1 : 0;
    return token.size() > from &&
           std::all_of(token.begin() + static_cast<std::ptrdiff_t>(from), token.end(),
                       [](char c) { return c >= '0' && c <= '9'; });
}

// A token or name as a note shows it: control bytes written out, a long one
// cut.
std::string shown(const std::string& token) {
    constexpr size_t kLongest = 60;
    std::string out;
    for (size_t i = 0; i < token.size() && i < kLongest; ++i) {
        const unsigned char c = static_cast<unsigned char>(token[i]);
        if (c < 0x20 || c == 0x7F) {
            const char* digits = "0123456789abcdef";
            out += "\\x";
            out += digits[c >> 4];
            out += digits[c & 15];
        } else {
            out += static_cast<char>(c);
        }
    }
    if (token.size() > kLongest) {
        out += "...";
    }
    return "`" + out + "`";
}

const char* const kCommentNote =
    "the game reads no comments; notes may follow the last record only";
const char* const kMarkNote = "the file starts with a UTF-8 byte-order mark, which becomes part of "
                              "the first name: save it without one";

bool startsWithMark(const std::string& text) {
    return text.compare(0, 3, kByteOrderMark) == 0;
}

bool isPlainFile(const std::string& path) {
    return pathKind(path) == ePathKind::File;
}

// A name cut at a blank: the rest of it follows on the same line, and with
// it the name would be that of a file, or would have an extension.
std::optional<FileNote> cutAtABlank(const std::string& name, const std::string& text, size_t at) {
    const size_t end = at + name.size();
    if (at < text.size() && text.compare(at, name.size(), name) == 0 && end < text.size() &&
        (text[end] == ' ' || text[end] == '\t')) {
        size_t next = end;
        std::string joined;
        for (int k = 0; k < 3 && joined.empty(); ++k) {
            while (next < text.size() && (text[next] == ' ' || text[next] == '\t')) {
                ++next;
            }
            if (next >= text.size() || blank(text[next])) {
                break; // the line ends
            }
            next = tokenEnd(text, next);
            if (isPlainFile(text.substr(at, next - at))) {
                joined = text.substr(at, next - at);
            }
        }
        const size_t second = text.find_first_not_of(" \t", end);
        const std::string after =
            second == std::string::npos ? "" : text.substr(second, tokenEnd(text, second) - second);
        const size_t slash = name.rfind('/');
        const bool bare =
            name.find('.', slash == std::string::npos ? 0 : slash) == std::string::npos;
        if (!joined.empty()) {
            return FileNote{at, "names cannot contain blanks: the file " + shown(joined) +
                                    " is read as " + shown(name)};
        } else if (bare && after.find('.') != std::string::npos && !allDigits(after)) {
            return FileNote{at, "names cannot contain blanks: the name ends at the blank after " +
                                    shown(name)};
        }
    }
    return std::nullopt;
}

// Reads a file the way its game reader does, value by value, and remembers
// where and why it stopped.
class Walker {
  public:
    Walker(eDataFile kind, const std::string& text)
        : mLayout(layoutOf(kind)), mText(text), mReader("", text) {}

    enum eStop { eWhole, eValue, eBadCount, eBadState };

    eStop run() {
        int value = 0;
        for (const Field& f : mLayout.head) {
            if (!read(f, f.name, value)) {
                return eValue;
            }
        }
        mInCount = true;
        if (!read({mLayout.count, true}, mLayout.count, value)) {
            return eValue;
        }
        mInCount = false;
        mCount = value;
        mCountAt = mReader.tokenStart();
        mCountEnd = mPrevEnd;
        if (mLayout.countAboveZero && mCount <= 0) {
            mFaultAt = mCountAt;
            return eBadCount;
        }
        for (int i = 0; i < mCount; ++i) {
            const std::string of = " of " + std::string(mLayout.one) + " " + std::to_string(i + 1) +
                                   " of " + std::to_string(mCount);
            int state = 0;
            size_t stateAt = 0;
            for (size_t k = 0; k < mLayout.record.size(); ++k) {
                mField = static_cast<int>(k);
                if (!read(mLayout.record[k], mLayout.record[k].name + of, value)) {
                    return eValue;
                }
                if (k == 0) {
                    mRecordAt = mReader.tokenStart();
                }
                if (static_cast<int>(k) == mLayout.stateField) {
                    state = value;
                    stateAt = mReader.tokenStart();
                    mStateWhat = mLayout.record[k].name + of;
                }
            }
            mField = -1;
            if (mLayout.stateField >= 0 &&
                (state < mLayout.lowestState || state >= kActorStateCount)) {
                mFaultAt = stateAt;
                return eBadState;
            }
            ++mGiven;
        }
        return eWhole;
    }

    // Whole records from where the reader is; `first` is where the first
    // starts.
    static int wholeRecords(TokenReader& reader, const Layout& layout, size_t& first) {
        int n = 0;
        for (;;) {
            for (size_t k = 0; k < layout.record.size(); ++k) {
                int value = 0;
                std::string word;
                const TokenReader::eToken r =
                    layout.record[k].number ? reader.integer(value) : reader.word(word);
                if (r != TokenReader::eRead) {
                    return n;
                }
                if (k == 0 && n == 0) {
                    first = reader.tokenStart();
                }
            }
            ++n;
        }
    }

    // The note for a fault the walk stopped at; moves `errorAt` for a value
    // missing at the end of its line.
    void explain(eStop stop, ReadFault& out) const {
        const std::string token = mText.substr(mFaultAt, tokenEnd(mText, mFaultAt) - mFaultAt);
        if (stop == eBadState) {
            out.notes.push_back({mFaultAt, "expected a state from " +
                                               std::to_string(mLayout.lowestState) + " to " +
                                               std::to_string(kActorStateCount - 1) + ", " +
                                               mStateWhat + "; found " + shown(token)});
        } else if (stop == eValue && mResult == TokenReader::eMissing) {
            const bool recordStart = mField == 0;
            std::string note = recordStart ? std::string("the file ends here")
                                           : expected() + "; the file ends here";
            if (mField >= 0) {
                note += "; " + promise();
            }
            out.notes.push_back({mFaultAt, note});
        } else if (stop == eValue) {
            const bool lineEnded = mField > 0 && mText.find('\n', mRecordAt) < mFaultAt;
            if (lineEnded) {
                out.errorAt = mPrevEnd;
                out.notes.push_back(
                    {mPrevEnd, expected() + "; line " +
                                   std::to_string(TokenReader::placeOf(mText, mPrevEnd).line) +
                                   " ends here, and the next token, " + shown(token) + " on line " +
                                   std::to_string(TokenReader::placeOf(mText, mFaultAt).line) +
                                   ", is not a number"});
            } else if (mInCount && allDigits(token)) {
                TokenReader rest("", mText.substr(tokenEnd(mText, mFaultAt)));
                size_t first = 0;
                const int n = wholeRecords(rest, mLayout, first);
                out.notes.push_back({mFaultAt, expected() + "; found " + shown(token) +
                                                   ", a count too large to be real: the file "
                                                   "ends after " +
                                                   countOf(n, "record", "records")});
            } else if (allDigits(token)) {
                out.notes.push_back({mFaultAt, expected() + "; found " + shown(token) +
                                                   ", beyond the numbers the game reads (" +
                                                   std::to_string(INT_MIN) + " to " +
                                                   std::to_string(INT_MAX) + ")"});
            } else {
                out.notes.push_back({mFaultAt, expected() + "; found " + shown(token)});
            }
            // A comment between records: its `#` is read as a name, and the
            // reader stops at its first word.
            const bool commentBefore = !mPrevWord.empty() && mPrevWord[0] == '#';
            if (!token.empty() && token[0] == '#') {
                out.notes.push_back({mFaultAt, kCommentNote});
            } else if (commentBefore) {
                out.notes.push_back({mPrevStart, kCommentNote});
            }
            if (!lineEnded && !commentBefore && !mPrevWord.empty()) {
                if (std::optional<FileNote> cut = cutAtABlank(mPrevWord, mText, mPrevStart)) {
                    out.notes.push_back(*cut);
                }
            }
        }
        if (mFaultAt == 0 && startsWithMark(mText)) {
            out.notes.push_back({0, kMarkNote});
        }
    }

    size_t faultAt() const { return mFaultAt; }
    TokenReader& reader() { return mReader; }
    const Layout& layout() const { return mLayout; }
    int count() const { return mCount; }
    size_t countAt() const { return mCountAt; }

  private:
    bool read(const Field& field, const std::string& what, int& value) {
        std::string word;
        mResult = field.number ? mReader.integer(value) : mReader.word(word);
        const size_t start = mReader.tokenStart();
        if (mResult != TokenReader::eRead) {
            mFaultAt = start;
            mWhat = what;
            mNumber = field.number;
            return false;
        }
        mPrevEnd = field.number ? numberEnd(mText, start) : start + word.size();
        mPrevStart = start;
        mPrevWord = field.number ? std::string() : word;
        return true;
    }

    std::string expected() const {
        return std::string(mNumber ? "expected a whole number, " : "expected a name, ") + mWhat;
    }

    // "line 2 promises 5 enemies, 4 are given".
    std::string promise() const {
        // More records than the rest of the file has bytes cannot be meant;
        // a few more than given is a file cut short or a record forgotten.
        const size_t left = mText.size() - std::min(mCountEnd, mText.size());
        const bool tooLarge = static_cast<size_t>(mCount) > left;
        return "line " + std::to_string(TokenReader::placeOf(mText, mCountAt).line) + " promises " +
               countOf(mCount, mLayout.one, mLayout.many) + ", " + std::to_string(mGiven) +
               (mGiven == 1 ? " is given" : " are given") +
               (tooLarge ? ": a count too large to be real" : "");
    }

    const Layout& mLayout;
    const std::string& mText;
    TokenReader mReader;
    TokenReader::eToken mResult = TokenReader::eRead;
    size_t mFaultAt = 0;
    std::string mWhat;
    bool mNumber = false;
    bool mInCount = false;
    size_t mPrevEnd = 0;
    size_t mPrevStart = 0;
    std::string mPrevWord; // the last token read, when it was a name
    int mCount = 0;
    size_t mCountAt = 0;
    size_t mCountEnd = 0;
    int mField = -1; // the field of the record at hand, -1 outside records
    size_t mRecordAt = 0;
    int mGiven = 0;
    std::string mStateWhat;
};

char lower(char c) {
    return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}

bool sameIgnoringCase(const std::string& a, const std::string& b) {
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(),
                                              [](char x, char y) { return lower(x) == lower(y); });
}

// The path that `name` (relative, with `/` between folders) names when each
// part that does not exist as written is matched against its folder's
// entries with ASCII letters in any case; empty when some part matches
// nothing. Of several matches the first in byte order wins.
std::string matchIgnoringCase(const std::string& name) {
    constexpr size_t kMostParts = 64;
    constexpr size_t kMostEntries = 100000; // a folder is searched this far
    if (name.empty() || name[0] == '/' || name.find('\0') != std::string::npos ||
        static_cast<size_t>(std::count(name.begin(), name.end(), '/')) >= kMostParts) {
        return "";
    }
    std::string path;
    size_t from = 0;
    for (;;) {
        const size_t slash = name.find('/', from);
        const std::string part =
            name.substr(from, slash == std::string::npos ? slash : slash - from);
        const std::string prefix = from == 0 ? "" : path + "/";
        if (part.empty() || part == "." || part == ".." ||
            (pathExists(prefix + part) && namedExactly(prefix + part))) {
            path = prefix + part;
        } else {
            std::string best;
            const bool listed =
                forEachEntry(from == 0 ? "." : path, kMostEntries, [&](const std::string& entry) {
                    if (sameIgnoringCase(entry, part) && (best.empty() || entry < best)) {
                        best = entry;
                    }
                    return true;
                });
            if (!listed || best.empty()) {
                return "";
            }
            path = prefix + best;
        }
        if (slash == std::string::npos) {
            return path;
        }
        from = slash + 1;
    }
}

} // namespace

size_t offsetOf(const std::string& text, int line, int column) {
    size_t at = 0;
    for (int l = 1; l < line; ++l) {
        at = text.find('\n', at);
        if (at == std::string::npos) {
            return text.size();
        }
        ++at;
    }
    const size_t lineEnd = std::min(text.find('\n', at), text.size());
    if (column < 1 || static_cast<size_t>(column - 1) > lineEnd - at) {
        return text.size();
    }
    return at + static_cast<size_t>(column - 1);
}

ReadFault explainReadFault(eDataFile kind, const std::string& text, size_t faultAt) {
    ReadFault out;
    Walker walker(kind, text);
    const Walker::eStop stop = walker.run();
    if (stop == Walker::eWhole || walker.faultAt() != faultAt) {
        return out;
    }
    out.known = true;
    out.errorAt = faultAt;
    walker.explain(stop, out);
    return out;
}

std::vector<FileNote> extraRecords(eDataFile kind, const std::string& text) {
    Walker walker(kind, text);
    if (walker.run() != Walker::eWhole) {
        return {};
    }
    size_t first = 0;
    const int n = Walker::wholeRecords(walker.reader(), walker.layout(), first);
    if (n == 0) {
        return {};
    }
    const std::string one = std::string(walker.layout().one) + " record";
    return {{first, countOf(n, one.c_str(), (one + "s").c_str()) +
                        (n == 1 ? " follows" : " follow") + ", past the count of " +
                        std::to_string(walker.count()) + " on line " +
                        std::to_string(TokenReader::placeOf(text, walker.countAt()).line) +
                        ": the game ignores " + (n == 1 ? "it" : "them")}};
}

std::vector<FileNote> nameNotes(const std::string& name, const std::string& text, size_t at) {
    std::vector<FileNote> notes;
    if (at == 0 && startsWithMark(text)) {
        notes.push_back({0, kMarkNote});
    }
    if (!name.empty() && name[0] == '#') {
        notes.push_back({at, kCommentNote});
    }
    if (name.find('\\') != std::string::npos) {
        std::string slashed = name;
        std::replace(slashed.begin(), slashed.end(), '\\', '/');
        const std::string found = isPlainFile(slashed) ? slashed : matchIgnoringCase(slashed);
        notes.push_back({at, "use `/` between folders" +
                                 (isPlainFile(found) ? "; did you mean " + shown(found) + "?"
                                                     : std::string())});
    } else {
        const std::string found = matchIgnoringCase(name);
        if (!found.empty() && found != name && isPlainFile(found)) {
            notes.push_back({at, "did you mean " + shown(found) + "?"});
        }
    }
    if (std::optional<FileNote> cut = cutAtABlank(name, text, at)) {
        notes.push_back(*cut);
    }
    return notes;
}
