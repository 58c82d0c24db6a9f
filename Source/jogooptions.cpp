/*
 * Defines the program's command line as one constant table, then derives from it the description
 * of a stage folder. The table pairs each option's rules with its two help texts, and the general
 * texts follow the rows. Both objects are built on first use and then shared by reference, so
 * callers hold no copies and the folder description always starts from a finished table.
 */
#include "jogooptions.h"

#include "gamedefs.h"

// Rows are filled by position, so a value moved or left out shifts the ones after it. Neighbouring
// string literals join: without the comma between the two help texts of a row they would become
// one. The range "0 to 86400" is plain text, while the limit itself comes from kLatestStartAt, so
// the two have to be changed together. Likewise the "--replay" in the --verify row repeats another
// row's name by hand.
const OptionTable& jogoOptions() {
    // name, alias, value, most seconds, value from the caller's folder,
    // enters a folder named beside it, goes, with, help, installed help
    static const OptionTable table{
        "jogo",
        {
            {"--watch", nullptr, eValue::Flag, 0, false, true, eGoes::Together, nullptr,
             "play on while you edit the stage: when a file it uses\n"
             "changes, read the whole stage again; if it is broken,\n"
             "print jogo-check's lines on standard error and play on,\n"
             "otherwise start it again with the new files; a stage\n"
             "broken from the start waits for a fix in its window",
             "play on while you edit the stage: when a file it uses\n"
             "changes, read it again (jogo-check's lines on standard\n"
             "error if it is broken) and start it again"},
            {"--start-at", nullptr, eValue::Seconds, kLatestStartAt, false, true, eGoes::Together,
             nullptr,
             "start the stage as it is SECONDS after its start (whole\n"
             "or decimal, such as 40 or 12.5; 0 to 86400): the scenery\n"
             "at its row, the enemies due earlier already falling",
             "start the stage as it is SECONDS after its start\n"
             "(such as 40 or 12.5)"},
            {"--record", nullptr, eValue::File, 0, true, true, eGoes::Alone, nullptr,
             "write the run to FILE as you play (a replay)",
             "write the run to FILE as you play (a replay)"},
            {"--replay", nullptr, eValue::File, 0, true, true, eGoes::Alone, nullptr,
             "play the replay in FILE back in the window; Escape ends it",
             "play the replay in FILE back in the window (the stage\n"
             "it was recorded on); Escape ends it"},
            {"--verify", nullptr, eValue::Flag, 0, false, true, eGoes::With, "--replay",
             "with --replay: no window, as fast as it goes; exit 0 when\n"
             "the game prints the lines recorded, 1 at the first difference",
             "with --replay: no window, as fast as it goes; exit 0 when\n"
             "the game prints the lines recorded, 1 at the first difference"},
            {"--help", "-h", eValue::Flag, 0, false, false, eGoes::Anywhere, nullptr,
             "print this help", nullptr},
        },
        "Plays the stage in the working directory (data/fase1.txt and the files it names).\n"
        "Arrow keys steer, Escape quits.\n"
        "\n",
        "\n"
        "Beside --watch, --start-at, --record or --replay, a stage folder DIR may be\n"
        "named: the game plays the stage in DIR. Installed, the jogo launcher takes DIR\n"
        "in any case.\n",
        "Plays jogo: the installed stage, or your own stage in DIR.\n"
        "Arrow keys steer, Escape quits.\n"
        "\n",
        "the game plays the stage in the working directory (data/fase1.txt); to play a stage "
        "folder DIR, start the game in DIR, or run jogo --watch DIR"};
    return table;
}

// The first call runs jogoOptions() before this object exists, so the table is finished earlier
// and, statics being destroyed in reverse order, outlives it.
const ProgramFolder& jogoFolder() {
    static const ProgramFolder folder =
        programFolderOf(jogoOptions(), "stage", {kStageFile, kPlayerFile});
    return folder;
}
