"""The stage's timeline file, the game's numbers read from its header and the
stage-length check built on them.

    python3 -m unittest discover -s tools -v      (from the repository root)
"""

import os
import tempfile
import unittest

from . import gamedefs, stage
from .terrain import BG_H

HEADER = """\
// The window, in pixels.
constexpr int kScreenHeight = 600;
constexpr int kScrollMsPerRow = 20;
constexpr float kScrollSpeed = 1.0f / kScrollMsPerRow;
constexpr const char* kStageFile = "data/fase1.txt";
// constexpr int kCommentedOut = 3;
"""


class Written:
    """Stands in for the writer: keeps what would be written."""

    def __init__(self):
        self.texts = {}

    def text(self, rel, lines):
        self.texts[rel] = lines


class TempFile:
    def setUp(self):
        self.tmp = tempfile.TemporaryDirectory()
        self.addCleanup(self.tmp.cleanup)

    def file(self, text):
        path = os.path.join(self.tmp.name, "stage.txt")
        with open(path, "w") as f:
            f.write(text)
        return path


class GameDefsTest(TempFile, unittest.TestCase):
    def test_reads_integers_and_strings(self):
        defs = gamedefs.GameDefs(HEADER, "gamedefs.h")
        self.assertEqual(defs.integer("kScreenHeight"), 600)
        self.assertEqual(defs.string("kStageFile"), "data/fase1.txt")

    def test_the_game_header_has_what_the_tool_needs(self):
        defs = gamedefs.load()
        self.assertGreater(stage.stage_ms(defs), 0)
        for name in ("kStageFile", "kPlayerFile"):
            self.assertTrue(defs.string(name).startswith("data/"), name)

    def test_stops_with_a_message_naming_what_is_wrong(self):
        defs = gamedefs.GameDefs(HEADER, "gamedefs.h")
        cases = [
            ("missing", defs.integer, "kScreenWidth", "no line `constexpr ... kScreenWidth = ...;`"),
            ("commented out", defs.integer, "kCommentedOut", "no line `constexpr ... kCommentedOut"),
            ("an expression", defs.integer, "kScrollSpeed", "kScrollSpeed is `1.0f / kScrollMsPerRow`"),
            ("string wanted", defs.string, "kScreenHeight", "not a plain string literal"),
            ("integer wanted", defs.integer, "kStageFile", "not a plain integer"),
        ]
        for what, read, name, message in cases:
            with self.subTest(what):
                with self.assertRaises(SystemExit) as stop:
                    read(name)
                self.assertIn("gamedefs.h: ", str(stop.exception))
                self.assertIn(message, str(stop.exception))

    def test_reads_the_actor_states_of_the_enum_alone(self):
        text = ("enum eOther : int { MainSprite = 9 };\n"
                "enum eActorState : int {\n"
                "    eInitial = 0,  // just built = 4\n"
                "    MainSprite = 2,\n"
                "    Exploding = 5 // last\n"
                "};\n")
        states = gamedefs.ActorStates(text, "enumerations.h")
        self.assertEqual(states.values, {"eInitial": 0, "MainSprite": 2, "Exploding": 5})
        for what, text in [("not there", "Exploding = 5"), ("no such enum", "")]:
            with self.subTest(what):
                with self.assertRaises(SystemExit) as stop:
                    gamedefs.ActorStates(text, "enumerations.h").value("MainSprite")
                self.assertIn("enumerations.h: no `MainSprite = <number>` in `enum eActorState`",
                              str(stop.exception))

    def test_the_game_header_has_the_states_the_tool_writes(self):
        states = gamedefs.actor_states()
        self.assertEqual((stage.MAIN_SPRITE, stage.EXPLODING),
                         (states.value("MainSprite"), states.value("Exploding")))
        self.assertNotIn(stage.MAIN_SPRITE, (states.value("eInitial"), states.value("Remove")))

    def test_a_missing_header_stops_the_tool(self):
        with self.assertRaises(SystemExit) as stop:
            gamedefs.load(os.path.join(self.tmp.name, "gamedefs.h"))
        self.assertIn("cannot read the game's definitions", str(stop.exception))


class TimelineTest(TempFile, unittest.TestCase):
    def test_keeps_the_file_order_and_skips_comments_and_blank_lines(self):
        path = self.file("# a wave\n\n300 mine  # late\n100 dart\n\n   \n-5 saucer\n")
        self.assertEqual(stage.read_timeline(path), [(300, "mine"), (100, "dart"), (-5, "saucer")])

    def test_stops_at_a_bad_line_with_its_number(self):
        cases = [
            ("kind missing", "100 dart\n200\n", "stage.txt:2: expected `time kind`, got `200`"),
            ("a word too many", "100 dart 3\n", "stage.txt:1: expected `time kind`"),
            ("time not a number", "\n1.5 dart\n", "stage.txt:2: expected `time kind`, got `1.5 dart`"),
            ("unknown kind", "100 boss\n", "stage.txt:1: no enemy kind `boss` (there are dart,"),
        ]
        for what, text, message in cases:
            with self.subTest(what):
                with self.assertRaises(SystemExit) as stop:
                    stage.read_timeline(self.file(text))
                self.assertIn(message, str(stop.exception))

    def test_the_shipped_timeline_fits_the_stage(self):
        stage.check_timeline(gamedefs.load(), stage.read_timeline())


class StageLengthTest(unittest.TestCase):
    def defs(self, screen_h, ms_per_row):
        return gamedefs.GameDefs("constexpr int kScreenHeight = %d;\n"
                                 "constexpr int kScrollMsPerRow = %d;\n"
                                 'constexpr const char* kStageFile = "data/s.txt";\n'
                                 % (screen_h, ms_per_row), "gamedefs.h")

    def test_follows_the_header(self):
        # The stage ends when the background's top row reaches the window's.
        cases = [(600, 20), (1000, 20), (600, 10)]
        for screen_h, ms_per_row in cases:
            with self.subTest(screen_h=screen_h, ms_per_row=ms_per_row):
                length = (BG_H - screen_h) * ms_per_row
                defs = self.defs(screen_h, ms_per_row)
                out = Written()
                stage.write_stage(out, defs, [(1, "dart"), (length - 1, "mine")])
                self.assertEqual(out.texts["data/s.txt"][1:],
                                 ["2", "data/npc_dart.txt 1 0 0", "data/npc_mine.txt %d 0 0" % (length - 1)])
                for late in (0, length, -1):
                    with self.assertRaises(SystemExit) as stop:
                        stage.write_stage(out, defs, [(1, "dart"), (late, "mine")])
                    self.assertEqual(str(stop.exception),
                                     "stage entries outside the %d ms stage: [%d]" % (length, late))


if __name__ == "__main__":
    unittest.main()
