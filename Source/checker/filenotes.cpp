#include "filenotes.h"

#include "datalayout.h"
#include "enumerations.h"
#include "notetext.h"
#include "stagecheck.h"
#include "tokenreader.h"

#include <algorithm>
#include <climits>
#include <optional>

using namespace notes;

namespace {

const DataLayout& layoutOf(eDataFile kind) {
    switch (kind) {
    case eDataFile::Stage:
        return kStageLayout;
    case eDataFile::Player:
        return kPlayerLayout;
    case eDataFile::Enemy:
        break;
    }
    return kEnemyLayout;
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

// Reads a file the way its game reader does, value by value, and remembers
// where and why it stopped.
class Walker {
  public:
    Walker(eDataFile kind, const std::string& text)
        : mLayout(layoutOf(kind)), mText(text), mReader("", text) {}

    enum eStop { eWhole, eValue, eBadCount, eBadState };

    eStop run() {
        int value = 0;
        for (const DataField& f : mLayout.head) {
            if (!read(f, f.shown, value)) {
                return eValue;
            }
        }
        mInCount = true;
        if (!read(mLayout.count, mLayout.count.shown, value)) {
            return eValue;
        }
        mInCount = false;
        mCount = value;
        mCountAt = mReader.tokenStart();
        mCountEnd = mPrevEnd;
        if (mLayout.countFault != nullptr && mCount <= 0) {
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
                if (!read(mLayout.record[k], mLayout.record[k].shown + of, value)) {
                    return eValue;
                }
                if (k == 0) {
                    mRecordAt = mReader.tokenStart();
                }
                if (static_cast<int>(k) == mLayout.stateField) {
                    state = value;
                    stateAt = mReader.tokenStart();
                    mStateWhat = mLayout.record[k].shown + of;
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
    static int wholeRecords(TokenReader& reader, const DataLayout& layout, size_t& first) {
        int n = 0;
        for (;;) {
            for (size_t k = 0; k < layout.record.size(); ++k) {
                int value = 0;
                std::string word;
                const TokenReader::eToken r =
                    readsNumber(layout.record[k].kind) ? reader.integer(value) : reader.word(word);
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
    const DataLayout& layout() const { return mLayout; }
    int count() const { return mCount; }
    size_t countAt() const { return mCountAt; }

  private:
    // A value read, as the walk remembers the last few.
    struct Read {
        size_t start;
        size_t end; // of what the reader took
        DataField field;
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
            if (r->field.kind != eValueKind::FileName) {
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
            const bool glued =
                readsNumber(r->field.kind) && r->end < mText.size() && !blank(mText[r->end]);
            if (!glued) {
                continue;
            }
            const size_t wordEnd = tokenEnd(mText, r->start);
            const std::string word = mText.substr(r->start, wordEnd - r->start);
            out.errorAt = r->start;
            const bool ms = r->field.kind == eValueKind::Milliseconds;
            out.notes.push_back({r->start, "expected a whole number, " + r->what + "; found " +
                                               shown(word) + ", which the game reads as " +
                                               shown(mText.substr(r->start, r->end - r->start)) +
                                               " and then " +
                                               shown(mText.substr(r->end, wordEnd - r->end)) +
                                               ": " + advice(word, ms)});
            if (mText[r->end] == '#') {
                out.notes.push_back({r->end, kCommentNote});
            }
            return true;
        }
        return false;
    }

    bool read(const DataField& field, const std::string& what, int& value) {
        const bool number = readsNumber(field.kind);
        std::string word;
        mResult = number ? mReader.integer(value) : mReader.word(word);
        const size_t start = mReader.tokenStart();
        if (mResult != TokenReader::eRead) {
            mFaultAt = start;
            mWhat = what;
            mNumber = number;
            return false;
        }
        mPrevEnd = number ? numberEnd(mText, start) : start + word.size();
        mPrevStart = start;
        mPrevWord = number ? std::string() : word;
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

    const DataLayout& mLayout;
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
