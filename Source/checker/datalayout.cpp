/*
 * Describes the stage, player and enemy files as tables of named fields plus the limits on count
 * and state. The tables are filled by position, so their entries must keep the member order of
 * Field and Layout. They are built on the first call and live until the program ends, so callers
 * may keep the reference.
 */
#include "datalayout.h"

#include "enumerations.h"

namespace notes {

const Layout& layoutOf(eDataFile kind) {
    // A count of 0 passes here, and -1 means that no field is a state, which leaves the last value
    // without effect.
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
    // Copied into both layouts below; their state index of 1 relies on this order.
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
    // Enemy leaves the switch for the final return, so every path yields a layout.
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

} // namespace notes
