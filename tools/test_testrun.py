"""The test run's summary: what CTest's and node's JUnit files say, and the
processes a run left behind.

    python3 -m unittest discover -s tools -v      (from the repository root)
"""

import os
import subprocess
import sys
import tempfile
import unittest

import testrun

# What CTest writes: one suite named after the build, a status a test.
CTEST = """<?xml version="1.0" encoding="UTF-8"?>
<testsuite name="Linux-c++" tests="4" failures="1" disabled="1" skipped="0">
  <testcase name="e2e.game.Quit" classname="e2e.game.Quit" status="run"/>
  <testcase name="replay.shipped" classname="replay.shipped" status="fail">
    <failure message="Failed"/>
  </testcase>
  <testcase name="ImageFormats.DISABLED_x" classname="ImageFormats" status="disabled">
    <skipped message="Disabled"/>
  </testcase>
  <testcase name="tools.python" classname="tools.python" status="run"/>
</testsuite>
"""

# What node --test writes: suites for the describe blocks, nested, and tests
# outside any.
NODE = """<?xml version="1.0" encoding="utf-8"?>
<testsuites>
  <testsuite name="the page" tests="3" failures="1" skipped="1">
    <testcase name="loads" classname="test"/>
    <testsuite name="on a phone" tests="1">
      <testcase name="steers by touch" classname="test">
        <failure type="testCodeFailure" message="no move"/>
      </testcase>
    </testsuite>
    <testcase name="opens a folder" classname="test">
      <skipped type="skipped" message="not in firefox: no folder picker"/>
    </testcase>
  </testsuite>
  <testcase name="alone" classname="test"/>
</testsuites>
"""


class JUnitTest(unittest.TestCase):
    def outcome(self, files):
        with tempfile.TemporaryDirectory() as folder:
            for name, text in files.items():
                with open(os.path.join(folder, name), "w", encoding="utf-8") as f:
                    f.write(text)
            return testrun.junit_outcome(folder)

    def test_each_kind_of_file_is_counted_and_failures_named_where_they_are(self):
        cases = [
            ("ctest", {"ctest.xml": CTEST},
             (2, 1, 1, {"Disabled": 1}, ["replay.shipped"])),
            ("node", {"page.test.js.xml": NODE},
             (2, 1, 1, {"not in firefox: no folder picker": 1},
              ["the page > on a phone > steers by touch"])),
            ("both, and a file cut short",
             {"a.xml": CTEST, "b.xml": NODE, "c.xml": "<testsuites><testsuite"},
             (4, 3, 2, {"Disabled": 1, "not in firefox: no folder picker": 1},
              ["replay.shipped", "the page > on a phone > steers by touch"])),
        ]
        for name, files, expected in cases:
            with self.subTest(name):
                passed, failed, skipped, reasons, failures = self.outcome(files)
                if name.endswith("cut short"):
                    self.assertTrue(failures[-1].startswith("c.xml: unreadable"), failures)
                    failures = failures[:-1]
                self.assertEqual((passed, failed, skipped, reasons, failures), expected)


class LeftBehindTest(unittest.TestCase):
    def test_a_marked_process_still_running_is_named_and_killed(self):
        mark = "test-%d" % os.getpid()
        env = dict(os.environ, JOGO_TEST_RUN=mark)
        stray = subprocess.Popen([sys.executable, "-c", "import time; time.sleep(600)"], env=env)
        other = subprocess.Popen([sys.executable, "-c", "import time; time.sleep(600)"])
        try:
            os.environ["JOGO_TEST_RUN"] = mark
            found = testrun.left_behind(grace=0)
            self.assertEqual(list(found), [stray.pid])
            self.assertEqual(stray.wait(timeout=30), -9)
            self.assertIsNone(other.poll(), "a process without the mark was killed")
        finally:
            del os.environ["JOGO_TEST_RUN"]
            for child in (stray, other):
                child.kill()
                child.wait()

    def test_a_marked_process_that_ends_within_the_grace_is_not_counted(self):
        mark = "test-%d-quick" % os.getpid()
        env = dict(os.environ, JOGO_TEST_RUN=mark)
        # It ends when its input closes, which the test does during the grace.
        quick = subprocess.Popen([sys.executable, "-c", "import sys; sys.stdin.read()"],
                                 env=env, stdin=subprocess.PIPE)
        try:
            os.environ["JOGO_TEST_RUN"] = mark
            quick.stdin.close()
            self.assertEqual(testrun.left_behind(grace=60), {})
        finally:
            del os.environ["JOGO_TEST_RUN"]
            quick.kill()
            quick.wait()


if __name__ == "__main__":
    unittest.main()
