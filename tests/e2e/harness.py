"""What the end-to-end tests share: a private X server, the game or the demo
running in it, keys through xdotool, pixels through our small Xlib helper,
and small data sets written on the fly.

Standard library only. Paths come from the environment CTest sets (see
CMakeLists.txt here); run by hand, they default to the build/test tree:

    JOGO_GAME, JOGO_DEMO, JOGO_XHELPER   the programs under test and the helper
    JOGO_CHECK                           the stage checker, whose lines jogo --watch repeats
    JOGO_SOURCE_DIR                      the checkout (its data/ is the shipped game)
    JOGO_TEST_FAILURES                   where a failing test leaves its evidence, a folder
                                         named after the test (default build/test-failures)

Every wait here polls with a deadline: no test sleeps for a fixed time to let
the program catch up.
"""

import ctypes
import os
import re
import select
import shutil
import signal
import subprocess
import sys
import tempfile
import threading
import time
import unittest

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(HERE, "..", "..", "tools"))

import pngfile  # noqa: E402  (tools/pngfile.py, the one PNG writer)

SOURCE_DIR = os.environ.get("JOGO_SOURCE_DIR") or os.path.normpath(os.path.join(HERE, "..", ".."))
_BUILD = os.path.join(SOURCE_DIR, "build", "test")
GAME = os.environ.get("JOGO_GAME") or os.path.join(_BUILD, "jogo")
DEMO = os.environ.get("JOGO_DEMO") or os.path.join(_BUILD, "jogo-demo")
CHECK = os.environ.get("JOGO_CHECK") or os.path.join(_BUILD, "jogo-check")
XHELPER = os.environ.get("JOGO_XHELPER") or os.path.join(_BUILD, "tests", "e2e", "e2e_xhelper")
FAILURES = os.environ.get("JOGO_TEST_FAILURES") or os.path.join(SOURCE_DIR, "build",
                                                                  "test-failures")
LSAN_SUPPRESSIONS = os.path.join(HERE, "lsan.supp")

SCREEN_W, SCREEN_H = 800, 600

# Any of these on standard error means a sanitizer found something.
SANITIZER_MARKERS = ("ERROR: AddressSanitizer", "runtime error:", "LeakSanitizer")


def sanitizer_env(leaks=True, asan_extra=()):
    """Sanitizer settings for a program under test. The suppressions file
    holds one leak inside libX11 (see lsan.supp); matching it by function name
    needs the full malloc stack, hence the slow unwinder."""
    asan = ["fast_unwind_on_malloc=0", "detect_leaks=%d" % (1 if leaks else 0)]
    asan.extend(asan_extra)
    return {
        "ASAN_OPTIONS": ":".join(asan),
        "LSAN_OPTIONS": "suppressions=%s:print_suppressions=0" % LSAN_SUPPRESSIONS,
        "UBSAN_OPTIONS": "print_stacktrace=1",
    }


def sanitizer_report(stderr_text):
    """The first sanitizer marker found in `stderr_text`, or None."""
    for marker in SANITIZER_MARKERS:
        if marker in stderr_text:
            return marker
    return None


def _die_with_parent():
    # Runs in the child between fork and exec: if the test runner is killed
    # (a CTest time-out), the X server and a spinning game go with it.
    PR_SET_PDEATHSIG = 1
    libc = ctypes.CDLL(None, use_errno=True)
    libc.prctl(PR_SET_PDEATHSIG, signal.SIGKILL, 0, 0, 0)


def wait_until(predicate, timeout, what, interval=0.02):
    """Polls `predicate` until it returns something true, which is returned.
    Fails the test with `what` (a string, or a function giving one then) when
    `timeout` seconds pass first."""
    deadline = time.monotonic() + timeout
    while True:
        value = predicate()
        if value:
            return value
        if time.monotonic() >= deadline:
            raise AssertionError("timed out after %.1f s waiting for %s"
                                 % (timeout, what() if callable(what) else what))
        time.sleep(interval)


def hold_for(seconds, check, interval=0.03):
    """Calls `check` repeatedly for `seconds`, at least twice: for things that
    must stay true while time passes (a ship that must not move)."""
    deadline = time.monotonic() + seconds
    check()
    while time.monotonic() < deadline:
        time.sleep(interval)
        check()
    check()


# ---------------------------------------------------------------- images --


def write_png(path, width, rows, alpha):
    """Writes an 8-bit PNG: RGBA when `alpha`, RGB otherwise. `rows` holds
    one bytes object per row, already packed (4 or 3 bytes a pixel)."""
    color_type = pngfile.RGBA if alpha else pngfile.RGB
    with open(path, "wb") as f:
        f.write(pngfile.encode(width, len(rows), b"".join(rows), color_type, level=6))


def background_color(row):
    """The test background's colour for one of its rows: every channel stays
    in 64..160, far from the pure colours the sprites use, and no two rows
    within 9409 of each other look the same, so any scroll shows."""
    return (64 + row % 97, 64 + (row // 97) % 97, 128)


class GameData:
    """A small game under <tmp>/data/, for one test. Run the game with the
    temporary directory as its working directory."""

    def __init__(self):
        self.root = tempfile.mkdtemp(prefix="jogo-e2e-")
        os.mkdir(os.path.join(self.root, "data"))

    def cleanup(self):
        shutil.rmtree(self.root, ignore_errors=True)

    def path(self, name):
        return os.path.join(self.root, name)

    def sprite(self, name, width, height, rgb, alpha=255):
        """A one-colour RGBA frame; returns its name as the data files give it."""
        row = bytes((rgb[0], rgb[1], rgb[2], alpha)) * width
        write_png(self.path("data/" + name), width, [row] * height, alpha=True)
        return "data/" + name

    def background(self, rows):
        """An RGB background 800 wide and `rows` tall (see background_color)."""
        lines = [bytes(background_color(r)) * SCREEN_W for r in range(rows)]
        write_png(self.path("data/bg.png"), SCREEN_W, lines, alpha=False)
        return "data/bg.png"

    def _write(self, name, text):
        with open(self.path(name), "w") as f:
            f.write(text)

    @staticmethod
    def _frames(frames):
        return "%d\n" % len(frames) + "".join("%s %d %d\n" % f for f in frames)

    def player(self, frames):
        """data/pc_1.txt from (image, state, delay_ms) records."""
        self._write("data/pc_1.txt", self._frames(frames))

    def enemy(self, name, frames):
        """An enemy file from (image, state, delay_ms) records."""
        self._write("data/" + name, "straight none 0 none 1000 100 1\n" + self._frames(frames))
        return "data/" + name

    def stage(self, background, enemies):
        """data/fase1.txt from the background and (enemy file, time_ms) records."""
        text = "%s\n%d\n" % (background, len(enemies))
        text += "".join("%s %d 0 0\n" % e for e in enemies)
        self._write("data/fase1.txt", text)


# ------------------------------------------------------------ the display --


class Xvfb:
    """A private X server on a display number it picks itself. -noreset: by
    default the server resets whenever its last client leaves, and a client
    connecting meanwhile (the next xdotool call, the next program) is turned
    away."""

    def __init__(self):
        read_end, write_end = os.pipe()
        try:
            self.proc = subprocess.Popen(
                ["Xvfb", "-displayfd", str(write_end), "-screen", "0", "1024x768x24",
                 "-nolisten", "tcp", "-noreset"],
                pass_fds=(write_end,), stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL,
                stderr=subprocess.DEVNULL, preexec_fn=_die_with_parent)
        finally:
            os.close(write_end)
        try:
            number = b""
            deadline = time.monotonic() + 20
            while not number.endswith(b"\n"):
                left = deadline - time.monotonic()
                ready, _, _ = select.select([read_end], [], [], max(left, 0))
                if not ready:
                    raise AssertionError("Xvfb did not report its display within 20 s")
                chunk = os.read(read_end, 64)
                if not chunk:
                    raise AssertionError("Xvfb ended before reporting its display")
                number += chunk
        except BaseException:
            self.stop()
            raise
        finally:
            os.close(read_end)
        self.display = ":" + number.decode().strip()

    def stop(self):
        # Terminated, the server removes its lock file and socket itself.
        if self.proc.poll() is None:
            self.proc.terminate()
            try:
                self.proc.wait(10)
            except subprocess.TimeoutExpired:
                self.proc.kill()
        self.proc.wait()

    def env(self):
        env = dict(os.environ)
        env["DISPLAY"] = self.display
        return env

    def run(self, argv, timeout=15):
        """Runs an X client to completion; returns its standard output."""
        done = subprocess.run(argv, env=self.env(), stdin=subprocess.DEVNULL,
                              stdout=subprocess.PIPE, stderr=subprocess.PIPE,
                              timeout=timeout, preexec_fn=_die_with_parent)
        if done.returncode != 0:
            raise AssertionError("%s failed (%d): %s" % (" ".join(argv), done.returncode,
                                                         done.stderr.decode(errors="replace")))
        return done.stdout.decode()

    def xdotool(self, *args, timeout=15):
        return self.run(["xdotool"] + list(args), timeout=timeout)

    def helper(self, *args):
        return self.run([XHELPER] + [str(a) for a in args])

    # Keys go to whichever window has the focus, as real key presses (XTEST).
    def keydown(self, *keys):
        self.xdotool("keydown", *keys)

    def keyup(self, *keys):
        self.xdotool("keyup", *keys)

    def key(self, *keys):
        self.xdotool("key", *keys)

    def focus_none(self):
        self.helper("focus-none")

    def find(self, window, tol, *specs):
        """For each colour spec (RRGGBB, or !RRGGBB for 'any other colour'),
        the matching pixels of `window` as (count, (x0, y0, x1, y1))."""
        out = self.helper("find", window, tol, *specs).split("\n")
        found = []
        for line in out[:len(specs)]:
            n, x0, y0, x1, y1 = (int(v) for v in line.split())
            found.append((n, (x0, y0, x1, y1) if n else None))
        return found

    def shot(self, window, path=None):
        """The window's pixels as a binary PPM (bytes); also kept at `path`."""
        fd, tmp = tempfile.mkstemp(suffix=".ppm")
        os.close(fd)
        try:
            self.helper("shot", window, tmp)
            with open(tmp, "rb") as f:
                data = f.read()
        finally:
            os.unlink(tmp)
        if path:
            with open(path, "wb") as f:
                f.write(data)
        return data


def hexcolor(rgb):
    return "%02X%02X%02X" % tuple(rgb)


class Recording:
    """A replay file that `jogo --record` is writing, read as it grows: one
    write a frame, so every whole line read is a whole record. The frames
    give the game's clock and the keys it steered with, frame by frame, with
    no screenshot: what a test waits on when the window is too slow a
    witness."""

    def __init__(self, path):
        self.path = path
        self.begin = None  # the stage clock's start (tick)
        self.frames = []  # (tick, mask) of each frame so far
        self._offset = 0
        self._partial = b""

    def poll(self):
        """Reads what has been written since; returns the frames so far."""
        try:
            with open(self.path, "rb") as f:
                f.seek(self._offset)
                data = f.read()
        except FileNotFoundError:
            return self.frames
        self._offset += len(data)
        lines = (self._partial + data).split(b"\n")
        self._partial = lines.pop()  # a line not yet ended is read again whole
        for line in lines:
            fields = line.decode(errors="replace").split(" ")
            if fields[0] == "frame":
                self.frames.append((int(fields[1]), int(fields[2])))
            elif fields[0] == "begin":
                self.begin = int(fields[1])
        return self.frames

    def wait_frame(self, predicate, timeout, what, start=0):
        """Waits for a frame at index >= `start` for which predicate(tick,
        mask) holds; returns its index."""
        def found():
            frames = self.poll()
            for i in range(start, len(frames)):
                if predicate(*frames[i]):
                    return i + 1  # true even for frame 0
            return None

        return wait_until(found, timeout, lambda: "%s (frames recorded: %d, the last %r)"
                          % (what, len(self.frames), self.frames[-5:]), interval=0.002) - 1


# ------------------------------------------------------------ the program --


class Program:
    """The game or the demo (or a launcher that becomes one of them, keeping
    its process id), running on `xvfb` from `cwd` with the arguments `args`.
    Standard output is read line by line as it comes (the programs flush every
    line); standard error is collected whole."""

    def __init__(self, xvfb, exe, cwd, display=True, leaks=True, asan_extra=(), args=(),
                 driver="x11"):
        self.xvfb = xvfb
        env = xvfb.env() if xvfb else dict(os.environ)
        if not display:
            env.pop("DISPLAY", None)
        env["SDL_VIDEODRIVER"] = driver
        env["SDL_AUDIODRIVER"] = "dummy"
        env.update(sanitizer_env(leaks, asan_extra))
        self.proc = subprocess.Popen([exe] + list(args), cwd=cwd, env=env, stdin=subprocess.DEVNULL,
                                     stdout=subprocess.PIPE, stderr=subprocess.PIPE,
                                     preexec_fn=_die_with_parent)
        self._lines = []
        self._err = []
        self._cond = threading.Condition()
        self._readers = [
            threading.Thread(target=self._read_out, daemon=True),
            threading.Thread(target=self._read_err, daemon=True),
        ]
        for t in self._readers:
            t.start()
        self.window = None

    def _read_out(self):
        for raw in self.proc.stdout:
            with self._cond:
                self._lines.append(raw.decode(errors="replace").rstrip("\n"))
                self._cond.notify_all()

    def _read_err(self):
        for raw in self.proc.stderr:
            self._err.append(raw.decode(errors="replace"))

    @property
    def pid(self):
        return self.proc.pid

    def lines(self):
        with self._cond:
            return list(self._lines)

    def stderr(self):
        return "".join(self._err)

    def wait_line(self, pattern, timeout=20, start=0):
        """Waits for a standard output line at index >= `start` that matches
        the regular expression `pattern` in full; returns (index, match)."""
        regex = re.compile(pattern)
        deadline = time.monotonic() + timeout
        with self._cond:
            i = start
            while True:
                while i < len(self._lines):
                    m = regex.fullmatch(self._lines[i])
                    if m:
                        return i, m
                    i += 1
                left = deadline - time.monotonic()
                if left <= 0 or (self.proc.poll() is not None and not self._readers[0].is_alive()):
                    raise AssertionError(
                        "no line matching %r within %.1f s (exit status %s); last lines: %r; "
                        "stderr: %r" % (pattern, timeout, self.proc.poll(), self._lines[-5:],
                                        self.stderr()[-2000:]))
                self._cond.wait(min(left, 0.2))

    def wait_exit(self, timeout=20):
        """The exit status, once the process has ended and its streams are
        read to the end."""
        try:
            status = self.proc.wait(timeout)
        except subprocess.TimeoutExpired:
            raise AssertionError("%s still running after %.1f s" % (self.proc.args[0], timeout))
        self._drain()
        return status

    def _drain(self):
        for t in self._readers:
            t.join(10)
        for stream in (self.proc.stdout, self.proc.stderr):
            if not stream.closed and not any(t.is_alive() for t in self._readers):
                stream.close()

    def alive(self):
        return self.proc.poll() is None

    def kill(self):
        if self.proc.poll() is None:
            self.proc.kill()
        self.proc.wait()
        self._drain()

    def open_window(self, timeout=30):
        """Waits for the program's visible window (found by _NET_WM_PID, which
        SDL sets), checks it is the 800x600 window and gives it the focus."""
        try:
            out = self.xvfb.xdotool("search", "--sync", "--onlyvisible", "--pid",
                                    str(self.pid), timeout=timeout)
        except subprocess.TimeoutExpired:
            raise AssertionError("no visible window for pid %d within %.1f s; stderr: %r"
                                 % (self.pid, timeout, self.stderr()[-2000:]))
        self.window = out.split()[0]
        x, y, w, h = (int(v) for v in self.xvfb.helper("geometry", self.window).split())
        if (w, h) != (SCREEN_W, SCREEN_H):
            raise AssertionError("window is %dx%d, not %dx%d" % (w, h, SCREEN_W, SCREEN_H))
        self.origin = (x, y)  # where the window sits on the root
        self.focus()
        return self.window

    def focus(self):
        self.xvfb.xdotool("windowfocus", "--sync", self.window)

    def _looking(self, look):
        try:
            return look()
        except AssertionError:
            if not self.alive():  # say so rather than blame the window
                name = os.path.basename(self.proc.args[0])
                raise AssertionError("%s ended (status %s) while the test looked at its window;"
                                     " stderr: %r" % (name, self.proc.poll(),
                                                      self.stderr()[-2000:])) from None
            raise

    def find(self, tol, *colors):
        """Per colour (an (r, g, b) tuple, or a spec string), its pixels in the
        window as (count, box or None)."""
        specs = [c if isinstance(c, str) else hexcolor(c) for c in colors]
        return self._looking(lambda: self.xvfb.find(self.window, tol, *specs))

    def box(self, color, tol=8):
        """Bounding box (x0, y0, x1, y1) of `color` in the window, or None."""
        return self.find(tol, color)[0][1]

    def shot(self):
        return self._looking(lambda: self.xvfb.shot(self.window))


def failure_folder(test_id):
    """Where the test `test_id` (unittest's id) leaves what shows why it failed."""
    return os.path.join(FAILURES, re.sub(r"[^A-Za-z0-9_.-]", "_", test_id))


def _program_name(program):
    args = getattr(getattr(program, "proc", None), "args", None) or ["program"]
    return os.path.basename(str(args[1] if os.path.basename(str(args[0])) == "wine" and
                                len(args) > 1 else args[0]))


class E2ETestCase(unittest.TestCase):
    """Each test gets its own X server; programs it starts are killed and
    temporary data removed when it ends.

    A test that fails leaves its evidence in failure_folder(its id): a
    picture of the whole screen (screen.png, or screen.ppm where ImageMagick
    is missing), and for every program it started, its command line, exit
    status, standard output and standard error; its failure message names
    the folder. A program the test started some other way joins in through
    keep_evidence_of."""

    def setUp(self):
        self.xvfb = Xvfb()
        self._programs = []
        self._evidence = []
        self.addCleanup(self._finish)

    def keep_evidence_of(self, program):
        """`program` (anything with proc, and lines() and stderr() or
        output(name)) is described too when the test fails."""
        self._evidence.append(program)

    def _failures(self):
        """The entries of this test (or of its subtests) among the result's
        failures and errors, as (list, index) pairs."""
        result = getattr(getattr(self, "_outcome", None), "result", None)
        if result is None:
            return []
        return [(entries, i) for entries in (result.failures, result.errors)
                for i, (test, _) in enumerate(entries)
                if getattr(test, "test_case", test) is self]  # a subtest names its test

    def _leave_evidence(self, failures):
        folder = failure_folder(self.id())
        shutil.rmtree(folder, ignore_errors=True)
        os.makedirs(folder, exist_ok=True)
        notes = []
        try:
            shot = self.xvfb.shot("root")
            png = subprocess.run(["convert", "ppm:-", "png:" + os.path.join(folder, "screen.png")],
                                 input=shot, stdout=subprocess.DEVNULL,
                                 stderr=subprocess.DEVNULL, timeout=60)
            if png.returncode != 0:
                with open(os.path.join(folder, "screen.ppm"), "wb") as f:
                    f.write(shot)
        except Exception as e:  # an X server that is gone still leaves the lines
            notes.append("no picture of the screen: %s" % e)
        for n, program in enumerate(self._programs + self._evidence, 1):
            name = "%d-%s" % (n, _program_name(program))
            try:
                proc = program.proc
                status = proc.poll()
                if hasattr(program, "output"):  # a Windows program's files
                    out = "\n".join(program.lines())
                    err = program.output("stderr.txt") or ""
                else:
                    out, err = "\n".join(program.lines()), program.stderr()
                with open(os.path.join(folder, name + ".txt"), "w") as f:
                    f.write("command: %r\nexit status: %s\n" % (
                        list(proc.args), "still running" if status is None else status))
                with open(os.path.join(folder, name + ".stdout.txt"), "w") as f:
                    f.write(out + ("\n" if out else ""))
                with open(os.path.join(folder, name + ".stderr.txt"), "w") as f:
                    f.write(err)
            except Exception as e:
                notes.append("%s: %s" % (name, e))
        with open(os.path.join(folder, "failure.txt"), "w") as f:
            f.write("\n".join(text for entries, i in failures for text in [entries[i][1]]))
            f.write("".join("\n" + note for note in notes))
        # The message a reader sees first names the folder.
        for entries, i in failures:
            test, text = entries[i]
            entries[i] = (test, text + "\nEvidence (screen, each program's lines): %s\n" % folder)

    def doCleanups(self):
        # Before any cleanup: the programs still hold their lines, the screen
        # its picture, and the test's folders their files.
        failures = self._failures()
        if failures and getattr(self, "xvfb", None) is not None:
            try:
                self._leave_evidence(failures)
            except Exception as e:  # the evidence must not hide the failure itself
                sys.stderr.write("could not keep the evidence of %s: %s\n" % (self.id(), e))
        return super().doCleanups()

    def _finish(self):
        try:
            for program in self._programs:
                program.kill()
        finally:
            self.xvfb.stop()

    def start(self, exe, cwd, **kwargs):
        program = Program(self.xvfb, exe, cwd, **kwargs)
        self._programs.append(program)
        return program

    def game(self, cwd, **kwargs):
        return self.start(GAME, cwd, **kwargs)

    def demo(self, cwd=SOURCE_DIR, **kwargs):
        return self.start(DEMO, cwd, **kwargs)

    def underlay(self):
        """Maps the helper's underlay window (see xhelper.c) for the rest of
        the test: from then on a window that goes away leaves its last
        picture on the screen."""
        proc = subprocess.Popen([XHELPER, "underlay"], env=self.xvfb.env(),
                                stdin=subprocess.PIPE, stdout=subprocess.PIPE,
                                preexec_fn=_die_with_parent)
        self.addCleanup(proc.wait, 10)
        self.addCleanup(proc.stdout.close)
        self.addCleanup(proc.stdin.close)
        ready = proc.stdout.readline()
        self.assertTrue(ready.startswith(b"ready"), "underlay: %r" % ready)

    def data(self):
        data = GameData()
        self.addCleanup(data.cleanup)
        return data

    def assertExitsCleanly(self, program, timeout=20, status=0):
        """The program ends within `timeout` with `status` and no sanitizer
        report on standard error."""
        got = program.wait_exit(timeout)
        err = program.stderr()
        self.assertIsNone(sanitizer_report(err), "sanitizer report:\n" + err)
        self.assertEqual(got, status, "exit status; stderr:\n" + err)
