#include "filenotes.h"

#include "enumerations.h"
#include "files.h"
#include "printable.h"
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
    bool ms = false;   // a time in milliseconds
    bool file = false; // the name of a file or image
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
    static const Layout stage{{{"the background's name", false, false, true}},
                              "the enemy count",
                              "enemy",
                              "enemies",
                              {{"the file", false, false, true},
                               {"the appearance time", true, true},
                               {"the first kept number", true},
                               {"the second kept number", true}},
                              false,
                              -1,
                              0};
    static const std::vector<Field> frame = {
        {"the image", false, false, true}, {"the state", true}, {"the time on screen", true, true}};
    static const Layout player{{}, "the frame count", "frame", "frames", frame, true, 1, eInitial};
    // An enemy may not wait in state 0 (NPC::NPC).
    static const Layout enemy{{{"leading value 1 of 7", false},
                               {"leading value 2 of 7", false},
                               {"leading value 3 of 7", true},
                               {"leading value 4 of 7", false},
                               {"leading value 5 of 7, the attack interval", true, true},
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
    return "`" + printable(token, 60) + "`";
}

// What to write instead of `word`, a number with more glued to it that the
// game read only the start of: "write `2500` (milliseconds)" for `2.5s` in a
// field of milliseconds (`ms`), "write `1500` (no separators)" for `1,500`,
// "write `120` (milliseconds, with no unit)" for `120ms`.
std::string advice(const std::string& word, bool ms) {
    const std::string whole = ms ? "write a whole number of milliseconds" : "write a whole number";
    size_t i = 0;
    const bool negative = i < word.size() && word[i] == '-';
    i += i < word.size() && (word[i] == '-' || word[i] == '+') ? 1 : 0;
    auto digit = [&](size_t k) { return k < word.size() && word[k] >= '0' && word[k] <= '9'; };
    // Digits in groups: "1,500" or "1_500" are thousands, "2,5" a decimal comma.
    std::vector<std::string> groups(1);
    bool separated = false;
    while (digit(i) ||
           (i + 1 < word.size() && std::string(",_'").find(word[i]) != std::string::npos &&
            !groups.back().empty() && digit(i + 1))) {
        if (digit(i)) {
            groups.back() += word[i];
        } else {
            groups.emplace_back();
            separated = true;
        }
        ++i;
    }
    std::string digits = groups[0];
    std::string fraction;
    bool thousands = separated;
    for (size_t g = 1; g < groups.size(); ++g) {
        thousands = thousands && groups[g].size() == 3;
        digits += groups[g];
    }
    if (separated && !thousands) {
        if (groups.size() != 2 || word.find(',') == std::string::npos) {
            return whole;
        }
        digits = groups[0]; // a decimal comma
        fraction = groups[1];
    }
    if (i + 1 < word.size() && word[i] == '.' && digit(i + 1) && fraction.empty()) {
        for (++i; digit(i); ++i) {
            fraction += word[i];
        }
    }
    std::string unit = word.substr(i);
    for (char& c : unit) {
        c = c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
    }
    const bool msUnit = unit == "ms" || unit == "msec" || unit == "msecs";
    const bool seconds = ms && (unit == "s" || unit == "sec" || unit == "secs" ||
                                unit == "second" || unit == "seconds");
    if (digits.empty() || digits.size() > 12 || fraction.size() > 6) {
        return whole;
    }
    // The value in millionths, scaled to milliseconds from seconds.
    long long millionths = std::stoll(digits) * 1000000;
    for (size_t k = 0; k < fraction.size(); ++k) {
        long long place = 100000;
        for (size_t d = 0; d < k; ++d) {
            place /= 10;
        }
        millionths += (fraction[k] - '0') * place;
    }
    if (seconds) {
        millionths *= 1000;
    }
    if (millionths % 1000000 != 0) {
        return whole;
    }
    const long long value = (negative ? -1 : 1) * (millionths / 1000000);
    if (value < INT_MIN || value > INT_MAX) {
        return whole;
    }
    const std::string write = "write `" + std::to_string(value) + "`";
    if (seconds) {
        return write + " (milliseconds)";
    }
    if (ms && msUnit) {
        return write + " (milliseconds, with no unit)";
    }
    if (thousands) {
        return write + " (no separators)";
    }
    return write;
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
        } else if (stop == eValue && explainTyped(out)) {
            // said as the maker typed it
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
    // A value read, as the walk remembers the last few.
    struct Read {
        size_t start;
        size_t end; // of what the reader took
        Field field;
        std::string what;
        std::string word; // for a name
    };

    // A malformed value can be the game's misreading of a word before it:
    // a name cut at a blank (`data/img/bat 0.png`), whose rest is read as
    // the values after it, or a number with more glued on (`2.5s`, `120ms`,
    // `1,500`), of which the game reads the digits and takes the rest for
    // the next value. Says so, quoting the word as typed, and places the
    // error there; false when the fault is the token's own.
    bool explainTyped(ReadFault& out) const {
        if (mResult != TokenReader::eMalformed) {
            return false;
        }
        const bool faultGlued = !mRecent.empty() && mRecent.back().end == mFaultAt;
        // The last name read, when the fault lies on its line.
        for (auto r = mRecent.rbegin(); r != mRecent.rend(); ++r) {
            if (!r->field.file) {
                continue;
            }
            if (mText.find('\n', r->start) < mFaultAt) {
                break;
            }
            std::optional<FileNote> cut = cutAtABlank(r->word, mText, r->start);
            if (!cut || !faultGlued) {
                break; // a whole word at fault: the usual notes say it
            }
            out.errorAt = r->start;
            out.notes.push_back(*cut);
            return true;
        }
        for (auto r = mRecent.rbegin(); r != mRecent.rend(); ++r) {
            const bool glued = r->field.number && r->end < mText.size() && !blank(mText[r->end]);
            if (!glued) {
                continue;
            }
            const size_t wordEnd = tokenEnd(mText, r->start);
            const std::string word = mText.substr(r->start, wordEnd - r->start);
            out.errorAt = r->start;
            out.notes.push_back({r->start, "expected a whole number, " + r->what + "; found " +
                                               shown(word) + ", which the game reads as " +
                                               shown(mText.substr(r->start, r->end - r->start)) +
                                               " and then " +
                                               shown(mText.substr(r->end, wordEnd - r->end)) +
                                               ": " + advice(word, r->field.ms)});
            if (mText[r->end] == '#') {
                out.notes.push_back({r->end, kCommentNote});
            }
            return true;
        }
        return false;
    }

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
        // A misread word shows within the next two values.
        constexpr size_t kRecent = 3;
        if (mRecent.size() == kRecent) {
            mRecent.erase(mRecent.begin());
        }
        mRecent.push_back({start, mPrevEnd, field, what, mPrevWord});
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
    std::vector<Read> mRecent; // the last values read, oldest first
};

char lower(char c) {
    return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}

bool sameIgnoringCase(const std::string& a, const std::string& b) {
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(),
                                              [](char x, char y) { return lower(x) == lower(y); });
}

// The optimal string alignment distance between `a` and `b` (an edit is a
// byte inserted, removed, changed, or two neighbours swapped), when it is at
// most `most`; most + 1 otherwise. Costs a band of the table only.
size_t editsWithin(const std::string& a, const std::string& b, size_t most) {
    const size_t far = most + 1;
    if ((a.size() > b.size() ? a.size() - b.size() : b.size() - a.size()) > most) {
        return far;
    }
    std::vector<size_t> before(b.size() + 1), prev(b.size() + 1), row(b.size() + 1);
    for (size_t j = 0; j <= b.size(); ++j) {
        prev[j] = j;
    }
    for (size_t i = 1; i <= a.size(); ++i) {
        row[0] = i;
        size_t best = row[0];
        for (size_t j = 1; j <= b.size(); ++j) {
            if (j + most < i || j > i + most) {
                row[j] = far;
                continue;
            }
            row[j] = std::min({prev[j] + 1, row[j - 1] + 1, prev[j - 1] + (a[i - 1] != b[j - 1])});
            if (i > 1 && j > 1 && a[i - 1] == b[j - 2] && a[i - 2] == b[j - 1]) {
                row[j] = std::min(row[j], before[j - 2] + 1);
            }
            row[j] = std::min(row[j], far);
            best = std::min(best, row[j]);
        }
        if (best > most) {
            return far;
        }
        before.swap(prev);
        prev.swap(row);
    }
    return std::min(prev[b.size()], far);
}

// True when `a` and `b` differ only in digits: `saucer_2.png` beside
// `saucer_1.png` is another frame, not a typo.
bool otherNumbers(const std::string& a, const std::string& b) {
    if (a.size() != b.size() || a == b) {
        return false;
    }
    for (size_t i = 0; i < a.size(); ++i) {
        const bool digits = a[i] >= '0' && a[i] <= '9' && b[i] >= '0' && b[i] <= '9';
        if (a[i] != b[i] && !digits) {
            return false;
        }
    }
    return true;
}

// How a part of a name that does not exist may still be found in its folder.
enum class eMatch { Case, Typo };

// The path that `name` (relative, with `/` between folders) names when each
// part that does not exist as written is matched against its folder's
// entries: with ASCII letters in any case, and with eMatch::Typo also within
// an edit or two (a byte wrong, missing, extra, or two swapped; one for a
// name of four to seven bytes before its extension, two for a longer one);
// empty when some part matches nothing. Of several
// matches the closest wins, then the first in byte order. A folder is
// searched only so far, and only a name of sensible length.
std::string matchClosely(const std::string& name, eMatch match) {
    constexpr size_t kMostParts = 64;
    constexpr size_t kMostEntries = 100000; // a folder is searched this far
    constexpr size_t kLongestPart = 255;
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
        if (part.empty() || part == "." || part == ".." || pathExists(prefix + part)) {
            path = prefix + part;
        } else if (part.size() > kLongestPart) {
            return "";
        } else {
            // A slip of a finger: one edit in a short name, two in a long
            // one, none in a name of a few letters (`b.png` is no `bg.png`).
            const size_t stem = std::min(part.size(), part.rfind('.'));
            const size_t most = match != eMatch::Typo ? 0 : stem >= 8 ? 2 : stem >= 4 ? 1 : 0;
            std::string best;
            size_t bestEdits = most + 1;
            const bool listed =
                forEachEntry(from == 0 ? "." : path, kMostEntries, [&](const std::string& entry) {
                    const size_t edits = sameIgnoringCase(entry, part) ? 0
                                         : otherNumbers(entry, part)
                                             ? most + 1
                                             : editsWithin(entry, part, most);
                    if (edits < bestEdits ||
                        (edits == bestEdits && edits <= most && entry < best)) {
                        best = entry;
                        bestEdits = edits;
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

// What is missing of `name`: "no such file: `data/img/x.png`", or the first
// folder on its way that is not there, "no such folder: `data/imgs`, on the
// way to `data/imgs/x.png`".
std::string missingPart(const std::string& name) {
    for (size_t slash = name.find('/'); slash != std::string::npos;
         slash = name.find('/', slash + 1)) {
        const std::string folder = name.substr(0, slash);
        if (!folder.empty() && pathKind(folder) != ePathKind::Folder) {
            return "no such folder: " + shown(folder) + ", on the way to " + shown(name);
        }
    }
    return "no such file: " + shown(name);
}

// A plain file the maker may have meant by `name`, which names none: the
// same with other case or a typo, with `data/` put before it or its doubled
// `data/` taken away. Empty when there is none.
std::string meant(const std::string& name) {
    const std::string data = "data/";
    std::vector<std::string> tries = {name};
    if (name.compare(0, data.size(), data) != 0) {
        tries.push_back(data + name); // names start at the stage folder
    }
    if (name.compare(0, 2 * data.size(), data + data) == 0) {
        tries.push_back(name.substr(data.size())); // `data/` twice
    }
    for (const eMatch match : {eMatch::Case, eMatch::Typo}) {
        for (const std::string& t : tries) {
            const std::string found = isPlainFile(t) ? t : matchClosely(t, match);
            if (!found.empty() && found != name && isPlainFile(found)) {
                return found;
            }
        }
    }
    return "";
}

} // namespace

std::string shownToken(const std::string& token) {
    return shown(token);
}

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
    const bool said = !notes.empty(); // the name is not what the maker wrote
    const std::optional<FileNote> cut = cutAtABlank(name, text, at);
    if (name.find('\\') != std::string::npos) {
        std::string slashed = name;
        std::replace(slashed.begin(), slashed.end(), '\\', '/');
        const std::string found = isPlainFile(slashed) ? slashed : meant(slashed);
        notes.push_back({at, "use `/` between folders" +
                                 (isPlainFile(found) ? "; did you mean " + shown(found) + "?"
                                                     : std::string())});
    } else {
        switch (pathKind(name)) {
        case ePathKind::Missing:
            if (const std::string found = meant(name); !found.empty()) {
                notes.push_back({at, "did you mean " + shown(found) + "?"});
            } else if (!said && !cut) {
                notes.push_back({at, missingPart(name)});
            }
            break;
        case ePathKind::Folder:
            notes.push_back({at, shown(name) + " is a folder, not a file"});
            break;
        case ePathKind::Other:
            notes.push_back({at, shown(name) + " is not a plain file (a FIFO, a device or a "
                                               "socket): the game reads plain files only"});
            break;
        case ePathKind::File:
            break; // its content is the matter (imageNotes)
        }
    }
    if (cut) {
        notes.push_back(*cut);
    }
    return notes;
}
