#!/usr/bin/env python3
"""Runs the game's test suites, keeps what each one said, and sums them up.

    python3 tools/testrun.py build SUITE... -- COMMAND
                                                build what suites need; when it fails,
                                                they are not run and the summary says so
    python3 tools/testrun.py run SUITE...       run suites, one after the other
    python3 tools/testrun.py summary            the table of every suite run since clear
    python3 tools/testrun.py clear              forget earlier results and failures
    python3 tools/testrun.py repeat [--times N] [SUITE...]
                                                run suites N times on a loaded machine
                                                and list each test that failed

The suites (SUITES below): native (the unit and end-to-end tests), fuzz (30 s
a reader), pngreader (the page's PNG reader, in Node), chromium, firefox and
webkit (the browser tests in one engine), e2e (the end-to-end tests alone),
install (the soak and the installed game and package) and windows (the
Windows build under wine).

A suite's own output goes to the terminal as it comes, so a fault shows when
it happens; its results (JUnit files, or the fuzz lines) are kept under
build/test-results/<suite>/ for the summary. `run` always exits 0 (unless
told --exit), so that every suite runs and the summary tells them all;
`summary` exits 1 when any suite failed or a test run left a process behind.

Left-behind processes: `make test` gives every process it starts a mark in
its environment (JOGO_TEST_RUN); at the summary any process that still
carries it, other than this one and its parents, was left behind by a test.
"""

import argparse
import json
import os
import re
import shutil
import signal
import subprocess
import sys
import time
import xml.etree.ElementTree as ET

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))


def setting(name, default):
    return os.environ.get(name) or default


TEST_DIR = os.path.join(ROOT, setting("TEST_DIR", "build/test"))
FUZZ_DIR = os.path.join(ROOT, setting("FUZZ_DIR", "build/fuzz"))
WEB_DIR = os.path.join(ROOT, setting("WEB_DIR", "build/web"))
RESULTS = os.path.join(ROOT, setting("TEST_RESULTS", "build/test-results"))
FAILURES = os.path.join(ROOT, setting("JOGO_TEST_FAILURES", "build/test-failures"))
JOBS = setting("JOBS", str(os.cpu_count() or 2))
WEB_TESTS = setting("WEB_TESTS", "tests/harness.test.js tests/page.test.js").split()
ENGINES = ("chromium", "firefox", "webkit")
MARK = "JOGO_TEST_RUN"


class Suite:
    """One row of the summary: how to run it and how to read what it said."""

    def __init__(self, name, about):
        self.name = name
        self.about = about

    def folder(self):
        return os.path.join(RESULTS, self.name)

    def run(self, folder):
        """Runs the suite, keeping its results in `folder`; returns the exit status."""
        raise NotImplementedError

    def outcome(self, folder):
        """(passed, failed, skipped, reasons, failures) from what run() kept."""
        return junit_outcome(folder)


def ctest_command(labels, exclude, parallel, junit):
    command = ["ctest", "--output-on-failure", "--timeout", "600", "--output-junit", junit]
    if parallel:
        command += ["-j", JOBS]
    if labels:
        command += ["-L", labels]
    if exclude:
        command += ["-LE", exclude]
    return command


class CTestSuite(Suite):
    def __init__(self, name, about, labels=None, exclude=None, parallel=False):
        super().__init__(name, about)
        self.labels, self.exclude, self.parallel = labels, exclude, parallel

    def run(self, folder):
        junit = os.path.join(folder, "ctest.xml")
        return call(ctest_command(self.labels, self.exclude, self.parallel, junit), cwd=TEST_DIR)


class FuzzSuite(Suite):
    LINE = re.compile(r"^(fuzz_\w+): (.*)$")

    def run(self, folder):
        log = os.path.join(folder, "fuzz.log")
        return call(["sh", "fuzz/run.sh", FUZZ_DIR, "30"], cwd=ROOT, log=log)

    def outcome(self, folder):
        passed, failures = 0, []
        try:
            with open(os.path.join(folder, "fuzz.log"), encoding="utf-8", errors="replace") as f:
                for line in f:
                    m = self.LINE.match(line.rstrip("\n"))
                    if m and m.group(2).startswith("ok"):
                        passed += 1
                    elif m:
                        failures.append("%s: %s" % (m.group(1), m.group(2)))
        except FileNotFoundError:
            pass
        return passed, len(failures), 0, {}, failures


class NodeSuite(Suite):
    """Test files run with node --test from web/, one JUnit file each."""

    def __init__(self, name, about, files, engine=None):
        super().__init__(name, about)
        self.files, self.engine = files, engine

    def run(self, folder):
        env = dict(os.environ, JOGO_WEB_DIR=WEB_DIR,
                   JOGO_NATIVE_GAME=os.path.join(TEST_DIR, "jogo"))
        if self.engine:
            env["JOGO_ENGINE"] = self.engine
        status = 0
        for file in self.files:
            junit = os.path.join(folder, os.path.basename(file) + ".xml")
            command = ["node", "--test", "--test-reporter=spec", "--test-reporter-destination=stdout",
                       "--test-reporter=junit", "--test-reporter-destination=" + junit, file]
            status = call(command, cwd=os.path.join(ROOT, "web"), env=env) or status
        return status


def browser_suite(engine):
    return NodeSuite(engine, "the browser tests in " + engine, WEB_TESTS, engine)


SUITES = {s.name: s for s in [
    CTestSuite("native", "unit and end-to-end tests", exclude="soak|install|windows",
               parallel=True),
    FuzzSuite("fuzz", "each reader fuzzed 30 s"),
    NodeSuite("pngreader", "the page's PNG reader and zip rules, in Node",
              ["tests/pngreader.test.js", "tests/stagerules.test.js"]),
    *[browser_suite(e) for e in ENGINES],
    CTestSuite("e2e", "the end-to-end tests", labels="e2e"),
    CTestSuite("install", "the soak, the installed game, the package", labels="soak|install"),
    CTestSuite("windows", "the Windows build under wine", labels="windows"),
]}


def call(command, cwd, env=None, log=None):
    """Runs a command with its output on ours (and in `log`, when given)."""
    sys.stdout.flush()
    if log is None:
        return subprocess.call(command, cwd=cwd, env=env)
    with open(log, "w", encoding="utf-8") as kept:
        child = subprocess.Popen(command, cwd=cwd, env=env, stdout=subprocess.PIPE,
                                 stderr=subprocess.STDOUT, text=True, errors="replace")
        for line in child.stdout:
            sys.stdout.write(line)
            kept.write(line)
        return child.wait()


def junit_outcome(folder):
    """Sums up every JUnit file in `folder` (CTest's and node's alike)."""
    passed = failed = skipped = 0
    reasons, failures = {}, []
    for name in sorted(os.listdir(folder)) if os.path.isdir(folder) else []:
        if not name.endswith(".xml"):
            continue
        path = os.path.join(folder, name)
        try:
            tree = ET.parse(path)
        except ET.ParseError as error:
            failed += 1
            failures.append("%s: unreadable (%s)" % (name, error))
            continue
        # node names its suites (the describe blocks); CTest names the build.
        root = tree.getroot()
        for case, where in testcases(root, [], named=root.tag == "testsuites"):
            label = " > ".join(where + [case.get("name", "?")])
            skip = case.find("skipped")
            if case.find("failure") is not None or case.find("error") is not None or \
                    case.get("status") == "fail":
                failed += 1
                failures.append(label)
            elif skip is not None or case.get("status") in ("notrun", "disabled"):
                skipped += 1
                why = (skip.get("message") if skip is not None else None) or "not run"
                reasons[why] = reasons.get(why, 0) + 1
            else:
                passed += 1
    return passed, failed, skipped, reasons, failures


def testcases(element, where, named):
    """Each <testcase> under `element`, with the names of the suites around it."""
    for child in element:
        if child.tag == "testcase":
            yield child, where
        elif child.tag == "testsuite" and named:
            yield from testcases(child, where + [child.get("name", "?")], named)
        else:
            yield from testcases(child, where, named)


def record(suite, status, seconds, build=None):
    kept = {"status": status, "seconds": round(seconds)}
    if build:
        kept["build"] = build  # the command that failed; the suite did not run
    with open(os.path.join(suite.folder(), "status.json"), "w", encoding="utf-8") as f:
        json.dump(kept, f)


def status_of(suite):
    """What record() kept of the suite's last run (or its failed build), or None."""
    try:
        with open(os.path.join(suite.folder(), "status.json"), encoding="utf-8") as f:
            return json.load(f)
    except FileNotFoundError:
        return None


def build(names, command):
    """Runs the build `command` that the suites `names` need. When it fails,
    each of them is marked so that `run` passes it by and the summary counts
    it failed: the run goes on to the suites that do not need it."""
    print("== building for %s: %s" % (", ".join(names), " ".join(command)), flush=True)
    start = time.monotonic()
    status = call(command, cwd=ROOT)
    if status != 0:
        print("== the build for %s ended with status %d" % (", ".join(names), status), flush=True)
        for name in names:
            suite = SUITES[name]
            shutil.rmtree(suite.folder(), ignore_errors=True)
            os.makedirs(suite.folder())
            record(suite, status, time.monotonic() - start, build=" ".join(command))
    return 0


def run_suites(names, results_exit):
    worst = 0
    for name in names:
        suite = SUITES[name]
        kept = status_of(suite)
        if kept and kept.get("build"):
            print("== %s: not run, its build failed" % name, flush=True)
            worst = worst or kept["status"]
            continue
        shutil.rmtree(suite.folder(), ignore_errors=True)
        os.makedirs(suite.folder())
        print("== %s: %s" % (name, suite.about), flush=True)
        start = time.monotonic()
        status = suite.run(suite.folder())
        record(suite, status, time.monotonic() - start)
        passed, failed, _, _, _ = suite.outcome(suite.folder())
        if status != 0 and failed == 0:
            print("== %s ended with status %d" % (name, status), flush=True)
        worst = worst or status
    return worst if results_exit else 0


def minutes(seconds):
    return "%d:%02d" % divmod(int(seconds), 60)


def summary():
    """Prints the table of the suites run since the last clear; true when all passed."""
    rows, good = [], True
    names = [n for n in SUITES if os.path.exists(os.path.join(SUITES[n].folder(), "status.json"))]
    print("\n== summary (%s)" % os.path.relpath(RESULTS, ROOT))
    print("%-10s %7s %7s %8s %7s  %s" % ("suite", "passed", "failed", "skipped", "time", "notes"))
    for name in names:
        suite = SUITES[name]
        status = status_of(suite)
        passed, failed, skipped, reasons, failures = suite.outcome(suite.folder())
        notes = ["%s (%d)" % (why, n) for why, n in sorted(reasons.items())]
        if status.get("build"):
            notes.insert(0, "not run: its build (%s) ended with status %d"
                         % (status["build"], status["status"]))
            failed_text = "!"
        elif status["status"] != 0 and not failed:
            notes.insert(0, "exited with status %d" % status["status"])
            failed_text = "!"
        else:
            failed_text = str(failed)
        good = good and status["status"] == 0 and not failed
        print("%-10s %7d %7s %8d %7s  %s" % (name, passed, failed_text, skipped,
                                             minutes(status["seconds"]), "; ".join(notes)))
        rows.extend("  %s: %s" % (name, f) for f in failures)
    if rows:
        print("failed:")
        print("\n".join(rows))
    if os.path.isdir(FAILURES) and os.listdir(FAILURES):
        print("what the failed tests left to look at: %s/" % os.path.relpath(FAILURES, ROOT))
    return good


# ------------------------------------------------------------ left behind --

def process_info(pid):
    try:
        with open("/proc/%d/stat" % pid, "rb") as f:
            stat = f.read().decode("utf-8", "replace")
        with open("/proc/%d/cmdline" % pid, "rb") as f:
            cmdline = f.read().replace(b"\0", b" ").decode("utf-8", "replace").strip()
    except OSError:
        return None
    # The name is in parentheses and may hold spaces; the parent follows it.
    parent = int(stat[stat.rindex(")") + 2:].split()[1])
    return parent, cmdline or stat[stat.index("(") + 1:stat.rindex(")")]


def marked_processes(mark):
    """The processes whose environment holds the run's mark, but for us and our parents."""
    ours, pid = set(), os.getpid()
    while pid > 1:
        ours.add(pid)
        info = process_info(pid)
        pid = info[0] if info else 0
    wanted = ("%s=%s" % (MARK, mark)).encode()
    found = {}
    for entry in os.listdir("/proc"):
        if not entry.isdigit() or int(entry) in ours:
            continue
        try:
            with open("/proc/%s/environ" % entry, "rb") as f:
                if wanted not in f.read().split(b"\0"):
                    continue
        except OSError:
            continue
        info = process_info(int(entry))
        if info:
            found[int(entry)] = info[1]
    return found


def left_behind(grace=15.0):
    """Processes the tests left running, after `grace` seconds for them to end;
    they are killed so that they cannot spoil a later run."""
    mark = os.environ.get(MARK)
    if not mark:
        return {}
    deadline = time.monotonic() + grace
    while True:
        found = marked_processes(mark)
        if not found or time.monotonic() >= deadline:
            break
        time.sleep(0.5)
    for pid in found:
        try:
            os.kill(pid, signal.SIGKILL)
        except OSError:
            pass
    return found


# ----------------------------------------------------------------- repeat --

def busy_load():
    """One busy process a core, at the same priority as the tests."""
    return [subprocess.Popen([sys.executable, "-c", "while True: pass"])
            for _ in range(os.cpu_count() or 2)]


def repeat(names, times):
    failures = {}
    runs = {}
    load = busy_load()
    try:
        for round_ in range(1, times + 1):
            for name in names:
                suite = SUITES[name]
                print("== round %d of %d: %s, with %d busy processes" % (round_, times, name,
                                                                         len(load)), flush=True)
                folder = os.path.join(RESULTS, "repeat", "%s-%d" % (name, round_))
                shutil.rmtree(folder, ignore_errors=True)
                os.makedirs(folder)
                status = suite.run(folder)
                passed, failed, skipped, _, failed_tests = suite.outcome(folder)
                runs[name] = runs.get(name, 0) + 1
                if status != 0 and not failed_tests:
                    failed_tests = ["(the suite ended with status %d)" % status]
                for test in failed_tests:
                    failures[(name, test)] = failures.get((name, test), 0) + 1
                print("== round %d, %s: %d passed, %d failed, %d skipped" %
                      (round_, name, passed, failed, skipped), flush=True)
    finally:
        for busy in load:
            busy.kill()
            busy.wait()
    print("\n== tests that failed at least once in %d rounds (%s)" % (times, ", ".join(names)))
    if not failures:
        print("none")
    for (name, test), count in sorted(failures.items()):
        print("%d of %d  %s: %s" % (count, runs[name], name, test))
    return not failures


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n")[0])
    commands = parser.add_subparsers(dest="command", required=True)
    builder = commands.add_parser("build")
    builder.add_argument("suites", nargs="+", choices=sorted(SUITES))
    run = commands.add_parser("run")
    run.add_argument("suites", nargs="+", choices=sorted(SUITES))
    run.add_argument("--exit", action="store_true", help="exit 1 when a suite failed")
    commands.add_parser("summary")
    commands.add_parser("clear")
    again = commands.add_parser("repeat")
    again.add_argument("--times", type=int, default=3)
    again.add_argument("suites", nargs="*", choices=sorted(SUITES),
                       default=["chromium", "firefox", "webkit", "e2e", "windows"])
    argv = sys.argv[1:]
    # build's command follows "--" whole, options and all.
    command_line = argv[argv.index("--") + 1:] if "--" in argv else []
    args = parser.parse_args(argv[:argv.index("--")] if "--" in argv else argv)

    os.makedirs(RESULTS, exist_ok=True)
    if args.command == "clear":
        shutil.rmtree(RESULTS, ignore_errors=True)
        shutil.rmtree(FAILURES, ignore_errors=True)
        return 0
    if args.command == "build":
        if not command_line:
            parser.error("build: the command to run follows --")
        return build(args.suites, command_line)
    if args.command == "run":
        return 1 if run_suites(args.suites, args.exit) else 0
    if args.command == "repeat":
        return 0 if repeat(args.suites, args.times) else 1
    good = summary()
    left = left_behind()
    if left:
        print("processes the tests left running (now killed):")
        for pid, command in sorted(left.items()):
            print("  %d %s" % (pid, command))
    else:
        print("no test left a process running")
    return 0 if good and not left else 1


if __name__ == "__main__":
    sys.exit(main())
