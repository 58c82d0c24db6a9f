"""The stage's timeline file, the game's numbers read from its header and the
stage-length check built on them, and the data files' layouts read from the
game's header, by which the tool writes its files.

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


LAYOUTS = """\
// Two records' fields.
inline constexpr DataField kPairRecord[] = {
    {"name", eValueKind::FileName, "the name"},
    // kept for nothing
    {"time", eValueKind::Milliseconds,
     "the time"},
};
inline constexpr DataField kPairCount = {"n", eValueKind::Number, "the count"};
inline constexpr DataField kPairHead[] = {
    {"look", eValueKind::Word, "leading value 1 of 2"},
    {"power", eValueKind::Number, "leading value 2 of 2"},
};
inline constexpr DataLayout kPairLayout{
    kPairHead, kPairCount, kPairRecord, "pair", "pairs", nullptr, -1, 0,
};
inline constexpr DataLayout kBareLayout{{}, kPairCount, kPairRecord, "pair", "pairs"};
"""


class DataLayoutsTest(unittest.TestCase):
    def layout(self, name="kPairLayout", text=LAYOUTS):
        return gamedefs.DataLayouts(text, "datalayout.h").layout(name)

    def test_reads_the_fields_of_each_part_in_order(self):
        pair = self.layout()
        self.assertEqual([(f.key, f.kind, f.shown) for f in pair.head],
                         [("look", "Word", "leading value 1 of 2"), ("power", "Number", "leading value 2 of 2")])
        self.assertEqual((pair.count.key, pair.count.kind), ("n", "Number"))
        self.assertEqual([f.key for f in pair.record], ["name", "time"])
        self.assertEqual(self.layout("kBareLayout").head, [])

    def test_writes_the_values_in_the_order_of_the_table_whatever_the_order_given(self):
        pair = self.layout()
        swapped = self.layout(text=LAYOUTS.replace(
            '    {"look", eValueKind::Word, "leading value 1 of 2"},\n', "").replace(
            '    {"power", eValueKind::Number, "leading value 2 of 2"},\n',
            '    {"power", eValueKind::Number, "leading value 2 of 2"},\n'
            '    {"look", eValueKind::Word, "leading value 1 of 2"},\n'))
        cases = [(pair, "straight 3"), (swapped, "3 straight")]
        for layout, line in cases:
            with self.subTest(line):
                self.assertEqual(layout.line(layout.head, power=3, look="straight"), line)
        self.assertEqual(pair.count_line(2), "2")
        self.assertEqual(pair.line(pair.record, time=-40, name="data/a.png"), "data/a.png -40")

    def test_stops_when_the_tool_and_the_table_disagree(self):
        pair = self.layout()
        cases = [
            ("a value the table lacks", dict(look="x", power=1, speed=2), "unknown: speed"),
            ("a field not given", dict(look="x"), "missing: power"),
            ("a word for a number", dict(look="x", power="3"), "power is a Number, not '3'"),
            ("a flag for a number", dict(look="x", power=True), "power is a Number, not True"),
            ("a word with a blank", dict(look="two words", power=1), "look is a Word, one token"),
            ("an empty word", dict(look="", power=1), "look is a Word, one token"),
        ]
        for what, values, message in cases:
            with self.subTest(what):
                with self.assertRaises(SystemExit) as stop:
                    pair.line(pair.head, **values)
                self.assertIn("datalayout.h: kPairLayout", str(stop.exception))
                self.assertIn(message, str(stop.exception))

    def test_stops_at_a_table_it_cannot_read(self):
        cases = [
            ("a field in another shape", LAYOUTS.replace('{"n", eValueKind::Number, "the count"}',
                                                         '{"n", eValueKind::Number}'),
             "kPairLayout", "kPairCount has a field the asset tool cannot read"),
            ("a text with a quote in it", LAYOUTS.replace('"the name"', '"the \\"name\\""'),
             "kPairLayout", "kPairRecord has a field the asset tool cannot read"),
            ("a kind it does not know", LAYOUTS.replace("eValueKind::Word", "eValueKind::Colour"),
             "kPairLayout", "look is of no kind the asset tool knows: Colour"),
            ("a table not there", LAYOUTS.replace("kPairRecord[]", "kOtherRecord[]"),
             "kPairLayout", "kPairLayout names kPairRecord, which is no table"),
            ("a count of two fields", LAYOUTS.replace("kPairHead, kPairCount", "kPairHead, kPairHead"),
             "kPairLayout", "kPairLayout's count, kPairHead, is not one field"),
            ("no such layout", LAYOUTS, "kStageLayout", "no `constexpr DataLayout kStageLayout{"),
        ]
        for what, text, name, message in cases:
            with self.subTest(what):
                with self.assertRaises(SystemExit) as stop:
                    self.layout(name, text)
                self.assertIn("datalayout.h: ", str(stop.exception))
                self.assertIn(message, str(stop.exception))

    def test_the_tool_gives_every_value_the_game_reads(self):
        # The writers against the game's own tables: a field added to one of
        # them stops this test, not only make assets.
        kind = stage.ENEMY_KINDS["dart"]
        records = [("data/img/dart_0.png", stage.MAIN_SPRITE, 110)]
        self.assertEqual(stage.enemy_lines(kind, records),
                         ["straight none 0 none 1400 100 1 1", "data/img/dart_0.png 2 110"])
        self.assertEqual(stage.frame_lines(stage.PLAYER, records), ["1", "data/img/dart_0.png 2 110"])
        self.assertEqual(stage.stage_lines([(2000, "mine")]),
                         ["data/img/background.png", "1", "data/npc_mine.txt 2000 0 0"])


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
