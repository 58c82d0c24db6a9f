"""The writer never eats a person's work: what it writes over, what it
removes, what it leaves alone and says so, and what --force changes.

    python3 -m unittest discover -s tools -v      (from the repository root)
"""

import os
import tempfile
import unittest

from .writer import Written, digest, read_manifest

OLD, NEW, MINE = b"last run's\n", b"this run's\n", b"edited by hand\n"
FILE = "data/img/x.png"

# One file in each case. on disk: before the run (None: no file); last: what
# the manifest says the last run wrote there (None: not listed); made: what
# this run makes there (None: nothing, the file is stale). Then the file after
# the run, whether it is reported as left alone, and the manifest's entry.
CASES = [
    # name                            on disk  last  made  force  after  alone  listed
    ("missing",                       None,    None, NEW,  False, NEW,   False, NEW),
    ("missing, listed",               None,    OLD,  NEW,  False, NEW,   False, NEW),
    ("unchanged since the last run",  OLD,     OLD,  NEW,  False, NEW,   False, NEW),
    ("already the new content",       NEW,     None, NEW,  False, NEW,   False, NEW),
    ("edited",                        MINE,    OLD,  NEW,  False, MINE,  True,  OLD),
    ("edited, forced",                MINE,    OLD,  NEW,  True,  NEW,   False, NEW),
    ("someone's own file in our place", MINE,  None, NEW,  False, MINE,  True,  None),
    ("stale, unchanged: removed",     OLD,     OLD,  None, False, None,  False, None),
    ("stale, edited: kept",           MINE,    OLD,  None, False, MINE,  True,  OLD),
    ("stale, edited, forced",         MINE,    OLD,  None, True,  None,  False, None),
    ("stale, gone already",           None,    OLD,  None, False, None,  False, None),
    ("a user's image, never listed",  MINE,    None, None, False, MINE,  False, None),
    ("a user's image, forced",        MINE,    None, None, True,  MINE,  False, None),
]


class Tree:
    """A temporary checkout: a root and a manifest beside it."""

    def __init__(self, test):
        tmp = tempfile.TemporaryDirectory()
        test.addCleanup(tmp.cleanup)
        self.root = os.path.join(tmp.name, "root")
        self.manifest = os.path.join(tmp.name, "written.txt")
        os.makedirs(os.path.join(self.root, "data", "img"))

    def put(self, rel, blob):
        with open(os.path.join(self.root, rel), "wb") as f:
            f.write(blob)

    def get(self, rel):
        try:
            with open(os.path.join(self.root, rel), "rb") as f:
                return f.read()
        except FileNotFoundError:
            return None

    def list(self, entries):
        with open(self.manifest, "w") as f:
            f.write("".join("%s  %s\n" % (digest(blob), rel) for rel, blob in entries))


class WrittenTest(unittest.TestCase):
    def test_cases(self):
        for name, on_disk, last, made, force, after, alone, listed in CASES:
            with self.subTest(name):
                tree = Tree(self)
                if on_disk is not None:
                    tree.put(FILE, on_disk)
                tree.list([(FILE, last)] if last is not None else [])
                out = Written(tree.root, tree.manifest, force)
                if made is not None:
                    out.write(FILE, made)
                out.finish()
                self.assertEqual(tree.get(FILE), after)
                self.assertEqual(FILE in out.kept + out.kept_stale, alone)
                self.assertEqual(read_manifest(tree.manifest).get(FILE),
                                 None if listed is None else digest(listed))

    def test_reports_what_it_left_alone_and_how_to_force_it(self):
        tree = Tree(self)
        tree.put("data/fase1.txt", MINE)
        tree.put("data/img/old.png", MINE)
        tree.list([("data/fase1.txt", OLD), ("data/img/old.png", OLD)])
        out = Written(tree.root, tree.manifest)
        out.write("data/fase1.txt", NEW)
        out.write("data/pc_1.txt", NEW)
        out.finish()
        report = "\n".join(out.report())
        self.assertIn("    data/fase1.txt\n", report)
        self.assertIn("    data/img/old.png\n", report)
        self.assertNotIn("pc_1.txt", report)
        self.assertIn("make assets FORCE=1", report)
        self.assertIn("--force", report)

    def test_nothing_to_report_when_nothing_was_left_alone(self):
        tree = Tree(self)
        out = Written(tree.root, tree.manifest)
        out.write("data/fase1.txt", NEW)
        out.finish()
        self.assertEqual(out.report(), [])

    def test_the_next_run_knows_what_this_one_wrote(self):
        # Run, then the next version of the tool makes other bytes and one
        # file fewer: all of this run's files are its own to replace.
        tree = Tree(self)
        first = Written(tree.root, tree.manifest)
        first.write("data/fase1.txt", OLD)
        first.write("data/img/gone.png", OLD)
        first.finish()
        with open(tree.manifest) as f:
            self.assertEqual(f.read(), "%s  data/fase1.txt\n%s  data/img/gone.png\n"
                             % (digest(OLD), digest(OLD)))
        second = Written(tree.root, tree.manifest)
        second.write("data/fase1.txt", NEW)
        second.finish()
        self.assertEqual(tree.get("data/fase1.txt"), NEW)
        self.assertIsNone(tree.get("data/img/gone.png"))
        self.assertEqual(second.removed, ["data/img/gone.png"])
        self.assertEqual(second.report(), [])

    def test_a_damaged_manifest_stops_the_tool(self):
        tree = Tree(self)
        with open(tree.manifest, "w") as f:
            f.write("%s  data/fase1.txt\nnot a digest\n" % digest(OLD))
        with self.assertRaises(SystemExit) as stop:
            Written(tree.root, tree.manifest)
        self.assertIn("written.txt:2: expected `sha256  path`", str(stop.exception))


if __name__ == "__main__":
    unittest.main()
