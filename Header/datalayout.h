#ifndef JOGO_DATALAYOUT_H
#define JOGO_DATALAYOUT_H

// The three data files' layouts: the values each file gives, in the order its
// reader reads them. This is their one home. The readers (Stage::Stage,
// NPC::NPC, PC::PC and ActorFile::readFrames) read by these tables,
// jogo-check's notes walk a file by them, and the asset tool reads this header
// to write the files (tools/assets/gamedefs.py, with a pattern: keep each
// field on a line of its own, `{"key", eValueKind::Kind, "shown"},`, each
// table's fields between `= {` and `};`, and a layout's first three members,
// the names of its tables, as they are).
//
// Every file is a run of leading values (the head), a count, and that many
// records of the same fields. Tokens are separated by any white space; the
// lines a file is written in mean nothing to the game.

#include "enumerations.h"
#include "tokenreader.h"

#include <array>
#include <cstddef>
#include <string>

// What a value is, and how its reader reads it.
enum class eValueKind {
    Word,         // a token without blanks
    Number,       // a decimal integer with an optional sign, within int's range
    Milliseconds, // a Number: a time in milliseconds
    FileName,     // a Word: the name of a file or an image, from the working directory
};

// A Number or Milliseconds is read as an integer; a Word or FileName as a word.
constexpr bool readsNumber(eValueKind kind) {
    return kind == eValueKind::Number || kind == eValueKind::Milliseconds;
}

struct DataField {
    const char* key; // the value's name in the readers and the asset tool
    eValueKind kind;
    const char* shown; // what jogo-check's notes call it: the name a stage maker knows
};

// The most fields a table has: FieldValues holds as many.
inline constexpr size_t kMostFields = 7;

// A table of fields, borrowed: the tables below live as long as the program.
class FieldList {
  public:
    constexpr FieldList() = default;
    template <size_t N>
    constexpr FieldList(const DataField (&fields)[N]) : pFields(fields), mSize(N) {
        static_assert(N <= kMostFields, "FieldValues holds kMostFields values");
    }
    // The one field `field`, as a count is read.
    explicit constexpr FieldList(const DataField& field) : pFields(&field), mSize(1) {}

    constexpr size_t size() const { return mSize; }
    constexpr const DataField& operator[](size_t i) const { return pFields[i]; }
    constexpr const DataField* begin() const { return pFields; }
    constexpr const DataField* end() const { return pFields + mSize; }

  private:
    const DataField* pFields = nullptr;
    size_t mSize = 0;
};

struct DataLayout {
    FieldList head;  // before the count
    DataField count; // how many records follow
    FieldList record;
    const char* one; // what a record is, as the notes count them: "frame"
    const char* many;
    // The reader's fault when the count is 0 or less ("<Who>:: <countFault>:
    // <file>"); null when it reads any count, none giving no records.
    const char* countFault;
    int stateField;  // the record's state, an index into `record`; -1 for none
    int lowestState; // the lowest state a record may give; above 6 none may
};

// The place of the field `key` in `fields`; a key the table lacks does not
// compile where a constant asks for it.
constexpr size_t fieldIndex(FieldList fields, const char* key) {
    for (size_t i = 0; i < fields.size(); ++i) {
        const char* a = fields[i].key;
        const char* b = key;
        while (*a != '\0' && *a == *b) {
            ++a;
            ++b;
        }
        if (*a == *b) {
            return i;
        }
    }
    throw "no such field";
}

// The stage file, "data/fase1.txt".
inline constexpr DataField kStageHead[] = {
    {"bmp_file", eValueKind::FileName, "the background's name"},
};
inline constexpr DataField kStageCount = {"npc_count", eValueKind::Number, "the enemy count"};
inline constexpr DataField kStageRecord[] = {
    {"npc_file", eValueKind::FileName, "the file"},
    {"time", eValueKind::Milliseconds, "the appearance time"},
    // Read and kept to nothing, but every record has them.
    {"min", eValueKind::Number, "the first kept number"},
    {"max", eValueKind::Number, "the second kept number"},
};

// A frame of the player's or an enemy's file.
inline constexpr DataField kFrameRecord[] = {
    {"sprite_file", eValueKind::FileName, "the image"},
    {"state", eValueKind::Number, "the state"},
    {"milisec", eValueKind::Milliseconds, "the time on screen"},
};
inline constexpr size_t kFrameImage = fieldIndex(kFrameRecord, "sprite_file");
inline constexpr size_t kFrameState = fieldIndex(kFrameRecord, "state");
inline constexpr size_t kFrameDelay = fieldIndex(kFrameRecord, "milisec");

// The player file, "data/pc_1.txt": no head.
inline constexpr DataField kPlayerCount = {"nsprites", eValueKind::Number, "the frame count"};

// An enemy file. Of its seven leading values the game keeps the attack
// interval and the health; every enemy falls the same way, shoots nothing
// and leaves no bonus, but a file without them is misread.
inline constexpr DataField kEnemyHead[] = {
    {"trajetoria", eValueKind::Word, "leading value 1 of 7"},
    {"projectile_file", eValueKind::Word, "leading value 2 of 7"},
    {"bonus_chance", eValueKind::Number, "leading value 3 of 7"},
    {"bonus_file", eValueKind::Word, "leading value 4 of 7"},
    {"atk_interval", eValueKind::Milliseconds, "leading value 5 of 7, the attack interval"},
    {"score_worth", eValueKind::Number, "leading value 6 of 7, the score"},
    {"health", eValueKind::Number, "leading value 7 of 7, the health"},
};
inline constexpr DataField kEnemyCount = {"bitmap_count", eValueKind::Number, "the frame count"};

// The stage reads any count (none below 1 gives no enemies); its records
// have no state.
inline constexpr DataLayout kStageLayout{
    kStageHead, kStageCount, kStageRecord, "enemy", "enemies", nullptr, -1, 0,
};
// The actors' records are frames: ActorFile::readFrames reads kFrameRecord.
inline constexpr DataLayout kPlayerLayout{
    {},
    kPlayerCount,
    kFrameRecord,
    "frame",
    "frames",
    "sprite count must be > 0",
    static_cast<int>(kFrameState),
    eInitial,
};
// State 0 is refused although it names eInitial: an enemy never waits in it.
inline constexpr DataLayout kEnemyLayout{
    kEnemyHead,
    kEnemyCount,
    kFrameRecord,
    "frame",
    "frames",
    "number of bitmaps must be > 0",
    static_cast<int>(kFrameState),
    Invulnerable,
};

// The values of one table of fields as a reader read them, by their place in
// the table.
class FieldValues {
  public:
    const std::string& word(size_t field) const { return mValues[field].word; }
    int number(size_t field) const { return mValues[field].number; }
    // Where the field's token starts in the file's text, for
    // TokenReader::pointAt: the reader may act on it later.
    size_t start(size_t field) const { return mValues[field].start; }

  private:
    friend TokenReader::eToken readFields(TokenReader& reader, FieldList fields, FieldValues& out);
    struct Value {
        std::string word;
        int number = 0;
        size_t start = 0;
    };
    std::array<Value, kMostFields> mValues;
};

// Reads `fields` in their order, each as its kind says. Stops at the first
// that is missing or malformed, with the reader's answer for it (the reader's
// token at hand is then that one); eRead when all were read.
TokenReader::eToken readFields(TokenReader& reader, FieldList fields, FieldValues& out);

#endif
