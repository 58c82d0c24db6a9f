"""The Windows build (make windows-package) played under wine in a private
Xvfb: what a Windows player gets from the zip and the installer.

Paths come from the environment CTest sets (tests/e2e/CMakeLists.txt):

    JOGO_WINDOWS_PACKAGE   build/windows-package: the zip and the installer
    JOGO_WINDOWS_BUILD     build/windows: the unit tests built for Windows
    JOGO_CHECK             the Linux stage checker, whose lines jogo-check.exe must repeat

One wine prefix serves the whole module (made once, in a scratch folder); each
test unpacks the zip afresh, so the stdout.txt and stderr.txt it looks at are
its own.
"""

import glob
import os
import re
import select
import shutil
import struct
import subprocess
import sys
import tempfile
import unittest
import zipfile
import zlib

from harness import (CHECK, GAME, SCREEN_H, SCREEN_W, SOURCE_DIR, E2ETestCase, wait_until,
                     write_png)

PACKAGE_DIR = os.environ.get("JOGO_WINDOWS_PACKAGE") or os.path.join(
    SOURCE_DIR, "build", "windows-package")

MAGENTA, GREEN, RED = (255, 0, 255), (0, 255, 0), (255, 0, 0)
SHIP = 40
INIT_LINES = ["Contro:: init ok", "UI:: inicializacao ok"]
RELEASE = "Control:: enemy on screen, time: "
COLLISION = "Control:: NPC/PC collision"

WINDOWS_BUILD = os.environ.get("JOGO_WINDOWS_BUILD") or os.path.join(SOURCE_DIR, "build",
                                                                      "windows")

_prefix = None


def setUpModule():
    global _prefix
    _prefix = tempfile.mkdtemp(prefix="jogo-wine-")
    # No display while the prefix is made: wine asks nothing then.
    env = wine_env(None)
    env.pop("DISPLAY", None)
    subprocess.run(["wineboot", "-i"], env=env, check=True, timeout=300,
                   stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    subprocess.run(["wineserver", "-w"], env=env, timeout=120)
    # The Western code page, as most players' Windows has it: names in other
    # scripts (фаза, 关卡) are outside it.
    acp = subprocess.run(["wine", "reg", "query", r"HKLM\System\CurrentControlSet\Control\Nls\CodePage",
                          "/v", "ACP"], env=env, capture_output=True, timeout=120)
    if b"1252" not in acp.stdout:
        raise AssertionError("wine's code page is not 1252: %r" % acp.stdout)


def tearDownModule():
    subprocess.run(["wineserver", "-k"], env=wine_env(None), timeout=60)
    shutil.rmtree(_prefix, ignore_errors=True)


def wine_env(xvfb):
    env = xvfb.env() if xvfb else dict(os.environ)
    env.update(WINEPREFIX=os.path.join(_prefix, "prefix"), WINEDEBUG="-all",
               WINEDLLOVERRIDES="mscoree,mshtml=",  # no Mono or Gecko to offer
               # Wine's Windows locale is en-US (code page 1252) and Linux
               # names are UTF-8, whatever the machine's own locale.
               LC_ALL="C.UTF-8")
    env.pop("LANGUAGE", None)
    return env


PROGRAMS = ("jogo.exe", "jogo-demo.exe", "jogo-check.exe")
UTF8_CODE_PAGE = b">UTF-8</activeCodePage>"


def without_utf8_code_page(folder):
    """The programs of `folder` as a Windows older than 10 (1903) runs them,
    where the manifest's UTF-8 code page has no effect (here it is blanked):
    only the programs' own wide entry then carries a name outside code page
    1252. Wine honours the manifest, so the tests run both."""
    for exe in PROGRAMS:
        path = os.path.join(folder, exe)
        with open(path, "rb") as f:
            data = f.read()
        if data.count(UTF8_CODE_PAGE) != 1:
            raise AssertionError("%s has no single UTF-8 code page in its manifest" % exe)
        with open(path, "wb") as f:
            f.write(data.replace(UTF8_CODE_PAGE, b">     </activeCodePage>"))


def run_check(exe, args, cwd=None, timeout=60):
    """jogo-check.exe with no console of its own to wait in (its input is not one)."""
    return subprocess.run(["wine", exe] + list(args), cwd=cwd, env=wine_env(None),
                          stdin=subprocess.DEVNULL, capture_output=True, timeout=timeout)


def wine_user_folder(*parts):
    """A folder of the wine user's profile (AppData/Local, ...)."""
    users = os.path.join(wine_env(None)["WINEPREFIX"], "drive_c", "users")
    found = [u for u in glob.glob(os.path.join(users, "*")) if os.path.isdir(
        os.path.join(u, "AppData")) and not u.endswith("Public")]
    if len(found) != 1:
        raise AssertionError("no single wine user in %s: %s" % (users, found))
    return os.path.join(found[0], *parts)


ESCAPES = re.compile(rb"\x1b(\[[0-9;?]*[A-Za-z]|\][^\x07]*\x07|[()][0-9A-Za-z])")
# Wine's console moves the cursor over a run of spaces rather than write them.
FORWARD = re.compile(rb"\x1b\[(\d*)C")


class Console:
    """A program started in a console, as from a prompt: wine's console on a
    terminal of its own (script(1) makes one); what it shows, without the
    terminal's control sequences."""

    def __init__(self, command, cwd, xvfb=None):
        # A terminal wide enough that no line of theirs wraps, that hands each
        # key on as typed (Enter as a carriage return, as Windows' consoles).
        self.proc = subprocess.Popen(["script", "-qefc", "stty cols 400 rows 50 raw -echo; " + command,
                                      "/dev/null"], cwd=cwd,
                                     env=dict(wine_env(xvfb), TERM="dumb"),
                                     stdin=subprocess.PIPE, stdout=subprocess.PIPE,
                                     stderr=subprocess.STDOUT)
        self.raw = b""

    def _read(self, wait):
        ready, _, _ = select.select([self.proc.stdout], [], [], wait)
        if ready:
            chunk = os.read(self.proc.stdout.fileno(), 65536)
            self.raw += chunk
            return bool(chunk)
        return False

    def text(self):
        spaced = FORWARD.sub(lambda m: b" " * int(m.group(1) or 1), self.raw)
        return ESCAPES.sub(b"", spaced).decode("utf-8", "replace").replace("\r", "")

    def wait_text(self, part, timeout=60):
        def seen():
            self._read(0.05)
            return part in self.text()
        try:
            wait_until(seen, timeout, "%r on the console" % part, interval=0)
        except AssertionError as e:
            raise AssertionError("%s; the console shows:\n%s" % (e, self.text()[-2000:]))

    def type(self, text):
        """Keys on the console; the terminal then has no more to give (script(1)
        goes on while its input is open)."""
        self.proc.stdin.write(text.encode())
        self.proc.stdin.close()

    def wait_exit(self, timeout=60):
        def ended():
            while self._read(0.05):
                pass
            return self.proc.poll() is not None
        try:
            wait_until(ended, timeout, "the console's program to end", interval=0)
        except AssertionError as e:
            raise AssertionError("%s; the console shows:\n%s" % (e, self.text()[-2000:]))
        while self._read(0):
            pass
        return self.proc.returncode

    def kill(self):
        if self.proc.poll() is None:
            self.proc.kill()
            self.proc.wait()


def package_zip():
    found = glob.glob(os.path.join(PACKAGE_DIR, "jogo-*-windows-x86_64.zip"))
    if len(found) != 1:
        raise AssertionError("no single Windows zip in %s: run make windows-package" % PACKAGE_DIR)
    return found[0]


def installer():
    found = glob.glob(os.path.join(PACKAGE_DIR, "jogo-*-setup.exe"))
    if len(found) != 1:
        raise AssertionError("no single installer in %s: run make windows-package" % PACKAGE_DIR)
    return found[0]


def read_text(path):
    """A file the Windows programs wrote, with its line ends as Linux has them."""
    with open(path, "rb") as f:
        return f.read().decode("utf-8", "replace").replace("\r\n", "\n")


class WineProgram:
    """A Windows program under wine. The windowed ones write their lines into
    stdout.txt and stderr.txt beside them, which is where this reads them."""

    def __init__(self, xvfb, exe, args=(), cwd=None, output_folder=None):
        self.xvfb = xvfb
        self.folder = output_folder or os.path.dirname(exe)
        self.proc = subprocess.Popen(["wine", exe] + list(args), env=wine_env(xvfb),
                                     cwd=cwd or self.folder, stdin=subprocess.DEVNULL,
                                     stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        self.window = None

    def output(self, name):
        path = os.path.join(self.folder, name)
        return read_text(path) if os.path.exists(path) else None

    def lines(self):
        return (self.output("stdout.txt") or "").splitlines()

    # The shipped stage's 39 images take wine half a minute and more to load
    # on a busy machine: the bound is generous, the wait ends at the line.
    def wait_line(self, prefix, timeout=120):
        def seen():
            return next((line for line in self.lines() if line.startswith(prefix)), None)
        return wait_until(seen, timeout, "a line starting %r in stdout.txt" % prefix,
                          interval=0.05)

    def open_window(self, timeout=60):
        out = self.xvfb.xdotool("search", "--sync", "--onlyvisible", "--pid", str(self.proc.pid),
                                timeout=timeout)
        self.window = out.split()[-1]
        x, y, w, h = (int(v) for v in self.xvfb.helper("geometry", self.window).split())
        if (w, h) != (SCREEN_W, SCREEN_H):
            raise AssertionError("window is %dx%d" % (w, h))
        self.xvfb.xdotool("windowfocus", "--sync", self.window)
        return self.window

    def find(self, tol, *colors):
        return self.xvfb.find(self.window, tol, *["%02X%02X%02X" % c for c in colors])

    def box(self, color):
        return self.find(8, color)[0][1]

    def wait_exit(self, timeout=30):
        return self.proc.wait(timeout)

    def wait_fatal(self, timeout=60):
        """The exit status of a program started as by a double-click that
        stopped: its message box is there first (titled "Jogo stopped"), and
        Enter closes it."""
        out = self.xvfb.xdotool("search", "--sync", "--onlyvisible", "--pid", str(self.proc.pid),
                                "--name", "^Jogo stopped$", timeout=timeout)
        box = out.split()[-1]
        self.xvfb.xdotool("windowfocus", "--sync", box)
        self.xvfb.key("Return")
        return self.wait_exit(timeout)

    def kill(self):
        if self.proc.poll() is None:
            self.proc.kill()
            self.proc.wait()


class WineTestCase(E2ETestCase):
    def setUp(self):
        super().setUp()
        self.addCleanup(lambda: subprocess.run(["wineserver", "-k"], env=wine_env(None),
                                               timeout=60))
        self.scratch = tempfile.mkdtemp(prefix="jogo-windows-")
        self.addCleanup(shutil.rmtree, self.scratch, True)

    def unpack(self, into="Jogo"):
        """The zip unpacked into a folder of the scratch one; the game's folder."""
        target = os.path.join(self.scratch, into)
        with zipfile.ZipFile(package_zip()) as z:
            z.extractall(target)
        (top,) = os.listdir(target)
        return os.path.join(target, top)

    def run_windowed(self, folder, program="jogo.exe", args=(), output_folder=None):
        # From another folder: the program finds its own, or the one it is given.
        p = WineProgram(self.xvfb, os.path.join(folder, program), args, cwd=self.scratch,
                        output_folder=output_folder)
        self.addCleanup(p.kill)
        self.keep_evidence_of(p)
        return p

    def stage(self, always_one_in_view=False):
        """A small stage of plain colours: a magenta ship at the bottom, a green
        enemy out at 300 ms, a background whose rows all differ. With
        `always_one_in_view`, green enemies come out from 300 ms on, one every
        400 ms, so that one is in view whenever the test looks, however late
        (translucent: none hits the ship)."""
        data = self.data()
        ship = data.sprite("ship.png", SHIP, SHIP, MAGENTA)
        data.player([(ship, 2, 100)])
        alpha, times = (254, range(300, 60000, 400)) if always_one_in_view else (255, [300])
        npc = data.enemy("npc.txt", [(data.sprite("npc.png", 40, 40, GREEN, alpha), 2, 100)])
        data.stage(data.background(3000), [(npc, t) for t in times])
        return data


class GameTest(WineTestCase):
    def test_a_stage_folder_plays_steers_and_ends_with_escape(self):
        game = self.run_windowed(self.unpack(), args=[self.stage(always_one_in_view=True).root])
        for line in INIT_LINES:
            game.wait_line(line)
        game.open_window()
        ship = wait_until(lambda: game.box(MAGENTA), 20, "the ship on screen")
        self.assertEqual(ship[3], SCREEN_H - 1, "the ship starts at the bottom")
        game.wait_line(RELEASE)
        wait_until(lambda: game.box(GREEN), 20, "the enemy on screen")

        self.xvfb.keydown("Left")
        try:
            wait_until(lambda: (game.box(MAGENTA) or ship)[0] < ship[0] - 100, 20,
                       "the ship to move left")
        finally:
            self.xvfb.keyup("Left")

        self.xvfb.key("Escape")
        self.assertEqual(game.wait_exit(), 0)
        self.assertNotIn("stderr.txt", os.listdir(game.folder),
                         "an empty stderr.txt is removed at exit")
        self.assertIn("Contro:: init ok", game.lines())

    def test_a_collision_gives_its_line(self):
        data = self.data()
        ship = data.sprite("ship.png", SCREEN_W, SHIP, GREEN)
        data.player([(ship, 2, 100)])
        npc = data.enemy("npc.txt", [(data.sprite("npc.png", 40, 40, RED), 2, 100)])
        data.stage(data.background(3000), [(npc, 0)])
        game = self.run_windowed(self.unpack(), args=[data.root])
        game.wait_line(COLLISION, timeout=40)
        game.open_window()
        self.xvfb.key("Escape")
        self.assertEqual(game.wait_exit(), 0)

    def test_the_zip_in_a_folder_with_a_space_plays_its_own_stage(self):
        folder = self.unpack("My Games")
        self.assertIn(" ", folder)
        game = self.run_windowed(folder)
        game.wait_line("UI:: inicializacao ok")
        game.open_window()
        # The shipped stage: scenery over the whole window, not a black one.
        black, = game.find(0, (0, 0, 0))
        self.assertLess(black[0], SCREEN_W * SCREEN_H // 10)
        self.xvfb.key("Escape")
        self.assertEqual(game.wait_exit(), 0)

    def test_a_broken_stage_writes_its_line_into_stderr_txt(self):
        data = self.stage()
        os.unlink(data.path("data/npc.txt"))
        game = self.run_windowed(self.unpack(), args=[data.root])
        self.assertEqual(game.wait_fatal(), 1)
        self.assertEqual(game.output("stderr.txt"), "NPC:: error on file: data/npc.txt\n")

    def test_the_frame_tables_fatal_line_goes_to_stdout_txt(self):
        data = self.stage()
        os.unlink(data.path("data/npc.png"))
        game = self.run_windowed(self.unpack(), args=[data.root])
        self.assertEqual(game.wait_fatal(), 1)
        self.assertEqual(game.lines()[-1], "SpriteBase:: Error getting spritedata/npc.png")
        self.assertNotIn("stderr.txt", os.listdir(game.folder))

    def test_a_folder_that_is_no_stage_is_said_and_nothing_starts(self):
        folder = self.unpack()
        empty = os.path.join(self.scratch, "empty")
        os.mkdir(empty)
        cases = [
            ([os.path.join(self.scratch, "nowhere")], "jogo: no such folder: "),
            ([os.path.join(folder, "README.txt")], "jogo: not a folder: "),
            ([empty], "jogo: not a stage folder, missing file: "),
        ]
        for args, line in cases:
            with self.subTest(line):
                game = self.run_windowed(folder, args=args)
                self.assertEqual(game.wait_fatal(), 1)
                self.assertTrue(game.output("stderr.txt").startswith(line),
                                game.output("stderr.txt"))
                os.unlink(os.path.join(folder, "stderr.txt"))

    def test_watch_reloads_an_edited_enemy_and_plays_it(self):
        data = self.stage(always_one_in_view=True)
        data.sprite("red.png", 40, 40, RED, 254)
        game = self.run_windowed(self.unpack(), args=["--watch", data.root])
        game.wait_line("Playtest:: watching 6 files")
        game.open_window()
        wait_until(lambda: game.box(GREEN), 20, "the green enemy on screen")
        # Saved as editors save: a new file renamed over the old one.
        with open(data.path("data/npc.txt.new"), "w") as f:
            f.write("straight none 0 none 1000 100 1\n1\ndata/red.png 2 100\n")
        os.replace(data.path("data/npc.txt.new"), data.path("data/npc.txt"))
        game.wait_line("Playtest:: reloaded, stage from 0 ms")
        wait_until(lambda: game.box(RED), 20, "the red enemy of the edited file")
        self.xvfb.key("Escape")
        self.assertEqual(game.wait_exit(), 0)

    def test_device_names_and_odd_paths_are_refused_with_the_games_line(self):
        folder = self.unpack()
        for name in ("CON", "NUL", "COM1", "data/CON.png", "data/npc.png:x", "data/" + "n" * 300,
                     "data/" + "d/" * 200 + "npc.png"):
            with self.subTest(name):
                data = self.stage()
                with open(data.path("data/npc.txt")) as f:
                    text = f.read().replace("data/npc.png", name)
                with open(data.path("data/npc.txt"), "w") as f:
                    f.write(text)
                game = self.run_windowed(folder, args=[data.root])
                self.assertEqual(game.wait_fatal(), 1)
                self.assertEqual(game.lines()[-1], "SpriteBase:: Error getting sprite" + name)

    def test_the_demo_runs_and_any_key_ends_it(self):
        demo = self.run_windowed(self.unpack(), "jogo-demo.exe")
        demo.open_window()
        self.xvfb.key("space")
        self.assertEqual(demo.wait_exit(), 0)


class ReplayTest(WineTestCase):
    """One game on both builds: the replays kept as fixtures, recorded on
    Linux, verify under wine; a run recorded under wine verifies on Linux.
    Where the two differ (the C library's random numbers above all: its
    generator is another on Windows) the replay's recorded columns decide."""

    FIXTURES = os.path.join(SOURCE_DIR, "tests", "fixtures", "replays")

    def verify(self, folder, replay, stage=None):
        """jogo.exe --replay REPLAY --verify [STAGE], from the scratch folder:
        (status, the lines of stdout.txt)."""
        game = self.run_windowed(folder, args=["--replay", replay, "--verify"]
                                 + ([stage] if stage else []))
        status = game.wait_exit(120)
        return status, game.lines(), game.output("stderr.txt")

    @staticmethod
    def logged(replay):
        with open(replay) as f:
            return [l[4:].rstrip("\n") for l in f if l.startswith("log ")]

    def test_the_fixtures_recorded_on_linux_play_alike(self):
        folder = self.unpack()
        for name in ["collision", "flyout", "many", "shipped"]:
            with self.subTest(name):
                if name == "shipped":
                    replay, stage = os.path.join(self.FIXTURES, "shipped.replay"), None
                else:
                    stage = os.path.join(self.scratch, name)
                    shutil.copytree(os.path.join(self.FIXTURES, name, "data"),
                                    os.path.join(stage, "data"))
                    replay = os.path.join(self.FIXTURES, name, "run.replay")
                # Named from the folder it starts in, as a player would.
                shutil.copy(replay, os.path.join(self.scratch, name + ".replay"))
                status, lines, err = self.verify(folder, name + ".replay",
                                                 stage and os.path.basename(stage))
                self.assertEqual((status, err), (0, None))
                played = [l for l in lines if l.startswith(RELEASE) or l == COLLISION]
                self.assertEqual(played, self.logged(replay))
                self.assertRegex(lines[-1], r"Replay:: .*: \d+ frames, %d lines as recorded$"
                                 % len(played))

    def test_a_run_recorded_under_wine_verifies_on_linux(self):
        data = self.stage()
        replay = os.path.join(self.scratch, "wine.replay")
        game = self.run_windowed(self.unpack(), args=["--record", "wine.replay", data.root])
        game.wait_line(RELEASE, timeout=40)
        game.open_window()
        self.xvfb.keydown("Left")
        try:
            wait_until(lambda: (game.box(MAGENTA) or (SCREEN_W,))[0] < 200, 20,
                       "the ship far left")
        finally:
            self.xvfb.keyup("Left")
        self.xvfb.key("Escape")
        self.assertEqual(game.wait_exit(), 0)
        self.assertRegex(game.lines()[-1], r"Replay:: recorded \d+ frames to .*wine\.replay$")
        linux = subprocess.run([GAME, "--replay", replay, "--verify"], cwd=data.root,
                               capture_output=True, text=True, timeout=120,
                               env=dict(os.environ, SDL_VIDEODRIVER="dummy"))
        self.assertEqual((linux.returncode, linux.stderr), (0, ""))
        self.assertEqual([l for l in linux.stdout.splitlines() if l.startswith(RELEASE)],
                         [l for l in game.lines() if l.startswith(RELEASE)])


def crafted_png(path, width, height):
    """A 1x1 RGBA PNG whose header says width x height."""
    write_png(path, 1, [bytes([0, 255, 0, 255])], alpha=True)
    with open(path, "rb") as f:
        png = bytearray(f.read())
    png[16:24] = struct.pack(">II", width, height)
    png[29:33] = struct.pack(">I", zlib.crc32(bytes(png[12:29])))
    with open(path, "wb") as f:
        f.write(png)


class CheckTest(WineTestCase):
    """jogo-check.exe says what the Linux checker says of the same folders,
    names that only Windows would find included, so a stage checked on Windows
    plays everywhere."""

    def broken_folders(self):
        def stage(change):
            data = self.stage()
            change(data)
            return data.root

        def rewrite(path, old, new):
            def change(data):
                with open(data.path(path)) as f:
                    text = f.read()
                with open(data.path(path), "w") as f:
                    f.write(text.replace(old, new))
            return change

        def cut(data):
            with open(data.path("data/npc.png"), "rb") as f:
                head = f.read(40)
            with open(data.path("data/npc.png"), "wb") as f:
                f.write(head)

        return [
            ("clean", stage(lambda d: None)),
            ("a missing image", stage(lambda d: os.unlink(d.path("data/npc.png")))),
            ("an image cut short", stage(cut)),
            ("a folder as an image", stage(lambda d: (os.unlink(d.path("data/npc.png")),
                                                      os.mkdir(d.path("data/npc.png"))))),
            ("a size SDL cannot count", stage(lambda d: crafted_png(d.path("data/npc.png"),
                                                                    16383, 65535))),
            ("a name in another case", stage(rewrite("data/npc.txt", "data/npc.png",
                                                     "data/NPC.png"))),
            ("backslashes between folders", stage(rewrite("data/npc.txt", "data/npc.png",
                                                          "data\\npc.png"))),
            ("a device name", stage(rewrite("data/npc.txt", "data/npc.png", "data/CON.png"))),
            ("NUL as an enemy file", stage(rewrite("data/fase1.txt", "data/npc.txt", "NUL"))),
            ("COM1 as an image", stage(rewrite("data/npc.txt", "data/npc.png", "COM1"))),
            ("a colon in a name", stage(rewrite("data/npc.txt", "data/npc.png", "data/npc.png:x"))),
            ("a count past the records", stage(rewrite("data/npc.txt", "\n1\n", "\n3\n"))),
        ]

    def test_the_broken_folder_table_gets_the_linux_lines(self):
        exe = os.path.join(self.unpack(), "jogo-check.exe")
        for name, root in self.broken_folders():
            with self.subTest(name):
                parent, folder = os.path.split(root)
                linux = linux_check(folder, parent)
                windows = run_check(exe, [folder], cwd=parent)
                expected, got = linux.stdout.decode(), read_text_bytes(windows.stdout)
                if name in DEVICES:
                    # The same lines, but what Linux finds missing is a device
                    # here, and the note says so.
                    self.assertIn(": note: `%s` is not a plain file" % DEVICES[name], got)
                    expected, got = without_notes(expected), without_notes(got)
                self.assertEqual(got, expected)
                self.assertEqual(windows.returncode, linux.returncode)

    def test_every_image_kind_reads_as_on_linux(self):
        """SDL_image's decoders, cross-built, against Debian's: one stage whose
        ship has a frame of each kind the game loads."""
        data = self.stage()
        made = subprocess.run([sys.executable, os.path.join(SOURCE_DIR, "tests", "support",
                                                            "make_images.py"),
                               data.path("data/kinds")], check=True, capture_output=True,
                              text=True).stdout.split("\n")
        kinds = [line.split()[0] for line in made if line.strip()]
        self.assertGreaterEqual(len(kinds), 10, made)
        data.player([("data/kinds/" + k, 2, 100) for k in kinds])
        parent, folder = os.path.split(data.root)
        exe = os.path.join(self.unpack(), "jogo-check.exe")
        linux = linux_check(folder, parent)
        windows = run_check(exe, [folder], cwd=parent)
        self.assertIn(" errors, ", linux.stdout.decode())
        self.assertEqual(read_text_bytes(windows.stdout), linux.stdout.decode())
        self.assertEqual(windows.returncode, linux.returncode)

    def test_a_windows_path_with_backslashes_is_taken(self):
        exe = os.path.join(self.unpack(), "jogo-check.exe")
        root = self.stage().root
        windows_path = "Z:" + root.replace("/", "\\")
        out = run_check(exe, [windows_path])
        self.assertEqual(out.returncode, 0, out.stdout)
        self.assertIn("jogo-check: 0 errors, 4 warnings in 3 data files and 3 images",
                      read_text_bytes(out.stdout))


# The names of the table that are devices on Windows, as its notes quote them.
DEVICES = {"NUL as an enemy file": "NUL", "COM1 as an image": "COM1"}


def without_notes(report):
    return "".join(line for line in report.splitlines(True) if ": note: " not in line)


def linux_check(folder, cwd):
    """The Linux checker's answer. Its sanitizers stay quiet about leaks: Debian's
    SDL_image keeps a few bytes of some decoders, which is not what is compared."""
    env = dict(os.environ, ASAN_OPTIONS="detect_leaks=0")
    return subprocess.run([CHECK, folder], cwd=cwd, env=env, capture_output=True, timeout=60)


def read_text_bytes(data):
    return data.decode("utf-8", "replace").replace("\r\n", "\n")


class InstallerTest(WineTestCase):
    def test_installs_for_the_user_silently_plays_and_uninstalls(self):
        prefix = wine_env(None)["WINEPREFIX"]
        subprocess.run(["wine", installer(), "/S"], env=wine_env(None), check=True, timeout=120)
        subprocess.run(["wineserver", "-w"], env=wine_env(None), timeout=120)
        users = os.path.join(prefix, "drive_c", "users")
        (installed,) = glob.glob(os.path.join(users, "*", "AppData", "Local", "Programs", "Jogo"))
        for name in ("jogo.exe", "jogo-demo.exe", "jogo-check.exe", "SDL.dll", "SDL_image.dll",
                     "uninstall.exe", "data/fase1.txt"):
            self.assertTrue(os.path.exists(os.path.join(installed, name)), name)
        (menu,) = glob.glob(os.path.join(users, "*", "AppData", "Roaming", "Microsoft", "Windows",
                                         "Start Menu", "Programs", "Jogo"))
        self.assertTrue(os.path.exists(os.path.join(menu, "Jogo.lnk")))

        game = self.run_windowed(installed)
        game.wait_line("UI:: inicializacao ok")
        game.open_window()
        self.xvfb.key("Escape")
        self.assertEqual(game.wait_exit(), 0)

        subprocess.run(["wine", os.path.join(installed, "uninstall.exe"), "/S"],
                       env=wine_env(None), check=True, timeout=120)
        # The uninstaller goes on from a copy of itself in the temporary folder.
        wait_until(lambda: not os.path.exists(installed) and not os.path.exists(menu), 60,
                   "the game's folder and menu entry to go")


    def install(self, *args, game_running=False):
        done = subprocess.run(["wine", installer(), "/S"] + list(args), env=wine_env(None),
                              timeout=180)
        if not game_running:  # else wine's server waits for the game too
            subprocess.run(["wineserver", "-w"], env=wine_env(None), timeout=120)
        return done.returncode

    def uninstall(self, folder):
        subprocess.run(["wine", os.path.join(folder, "uninstall.exe"), "/S"], env=wine_env(None),
                       check=True, timeout=120)
        # The uninstaller goes on from a copy of itself in the temporary folder.
        wait_until(lambda: not os.path.exists(os.path.join(folder, "uninstall.exe")), 60,
                   "the uninstaller to finish")
        subprocess.run(["wineserver", "-w"], env=wine_env(None), timeout=120)

    def drive_c(self, *parts):
        return os.path.join(wine_env(None)["WINEPREFIX"], "drive_c", *parts)

    def test_a_folder_holding_other_files_gets_a_jogo_folder_and_keeps_them(self):
        games = self.drive_c("Games")
        shutil.rmtree(games, ignore_errors=True)
        os.makedirs(os.path.join(games, "data"))
        theirs = {"other.exe": "another program", "data/theirs.txt": "another game's data",
                  "README.txt": "their read-me"}
        for name, text in theirs.items():
            with open(os.path.join(games, name), "w") as f:
                f.write(text)
        self.addCleanup(shutil.rmtree, games, True)

        self.assertEqual(self.install(r"/D=C:\Games"), 0)
        installed = os.path.join(games, "Jogo")
        self.assertTrue(os.path.exists(os.path.join(installed, "jogo.exe")))
        self.assertFalse(os.path.exists(os.path.join(games, "jogo.exe")))
        query = subprocess.run(["wine", "reg", "query",
                                r"HKCU\Software\Microsoft\Windows\CurrentVersion\Uninstall\Jogo"],
                               env=wine_env(None), capture_output=True, text=True, timeout=60)
        for entry in ("Publisher", "EstimatedSize", "URLInfoAbout", "DisplayVersion"):
            self.assertRegex(query.stdout, r"\b%s\s+REG_\w+\s+\S" % entry)

        self.uninstall(installed)
        self.assertFalse(os.path.exists(installed))
        for name, text in theirs.items():
            with open(os.path.join(games, name)) as f:
                self.assertEqual(f.read(), text, name)

        # A folder Jogo that holds something else too: refused, nothing written.
        os.makedirs(installed)
        with open(os.path.join(installed, "notes.txt"), "w") as f:
            f.write("mine")
        self.assertEqual(self.install(r"/D=C:\Games"), 2)
        self.assertEqual(os.listdir(installed), ["notes.txt"])

    def test_an_upgrade_keeps_an_edited_stage_beside_the_new_one(self):
        self.assertEqual(self.install(), 0)
        (installed,) = glob.glob(wine_user_folder("AppData", "Local", "Programs", "Jogo"))
        stage = os.path.join(installed, "data", "fase1.txt")
        with open(stage) as f:
            shipped = f.read()
        with open(stage, "a") as f:
            f.write("my enemy\n")
        edited = shipped + "my enemy\n"

        self.assertEqual(self.install(), 0)
        with open(stage) as f:
            self.assertEqual(f.read(), shipped)
        with open(os.path.join(installed, "data", "fase1 (yours).txt")) as f:
            self.assertEqual(f.read(), edited)

        # Changed after the upgrade: the uninstaller leaves it too.
        with open(os.path.join(installed, "data", "pc_1.txt"), "a") as f:
            f.write("\n")
        self.uninstall(installed)
        left = sorted(os.path.relpath(os.path.join(top, f), installed)
                      for top, _, files in os.walk(installed) for f in files)
        self.assertEqual(left, ["data/fase1 (yours).txt", "data/pc_1.txt"])
        shutil.rmtree(installed)

    def test_a_running_game_stops_a_silent_install(self):
        game = self.run_windowed(self.unpack(), args=[self.stage().root])
        game.wait_line("UI:: inicializacao ok")
        game.open_window()
        self.assertEqual(self.install(game_running=True), 3)
        self.assertFalse(glob.glob(wine_user_folder("AppData", "Local", "Programs", "Jogo")))
        self.xvfb.key("Escape")
        self.assertEqual(game.wait_exit(), 0)
        self.assertEqual(self.install(), 0)
        (installed,) = glob.glob(wine_user_folder("AppData", "Local", "Programs", "Jogo"))
        self.uninstall(installed)

# Folder names outside code page 1252, in two scripts.
FOREIGN = [("Cyrillic", "фаза"), ("Chinese", "关卡")]
# What each build of the programs has to carry such a name: the manifest's
# UTF-8 code page (Windows 10 1903 and later, and wine) and the wide entry,
# or the wide entry alone (older Windows).
BUILDS = [("as shipped", lambda folder: None), ("wide entry alone", without_utf8_code_page)]


class NamesTest(WineTestCase):
    """Folders named in any script: the game's own and the stage's."""

    def test_a_stage_in_a_foreign_folder_plays_and_checks_from_a_foreign_program_folder(self):
        for (script, name), (build, prepare) in [(f, b) for f in FOREIGN for b in BUILDS]:
            with self.subTest(script=script, build=build):
                folder = self.unpack("%s %s %s" % (script, build, name))
                prepare(folder)
                self.assertIn(name, folder)
                stage = os.path.join(self.scratch, name)
                shutil.rmtree(stage, ignore_errors=True)
                shutil.copytree(self.stage().root, stage)

                game = self.run_windowed(folder, args=[stage])
                game.wait_line("UI:: inicializacao ok")
                game.open_window()
                wait_until(lambda: game.box(MAGENTA), 20, "the stage's ship on screen")
                self.xvfb.key("Escape")
                self.assertEqual(game.wait_exit(), 0)

                linux = linux_check(name, self.scratch)
                windows = run_check(os.path.join(folder, "jogo-check.exe"), [name],
                                    cwd=self.scratch)
                self.assertEqual(read_text_bytes(windows.stdout), linux.stdout.decode())
                self.assertEqual(windows.returncode, linux.returncode)

    def test_map_is_written_from_folders_with_accented_and_foreign_names(self):
        stage = self.stage()
        for place in ("José", "fase é", "фаза"):
            for build, prepare in BUILDS:
                with self.subTest(place=place, build=build):
                    folder = self.unpack("check " + build)
                    prepare(folder)
                    here = os.path.join(self.scratch, place)
                    shutil.rmtree(here, ignore_errors=True)
                    shutil.copytree(stage.root, here)
                    out = run_check(os.path.join(folder, "jogo-check.exe"), [".", "--map", "m.png"],
                                    cwd=here)
                    self.assertEqual(out.returncode, 0, out.stdout + out.stderr)
                    self.assertIn("map written to m.png", read_text_bytes(out.stdout))
                    with open(os.path.join(here, "m.png"), "rb") as f:
                        self.assertEqual(f.read(8), b"\x89PNG\r\n\x1a\n")
                    shutil.rmtree(os.path.dirname(folder))


class OutputTest(WineTestCase):
    """Where the programs' lines go: a folder that takes no file, a console."""

    def immutable(self, folder):
        """`folder` as a folder that cannot be written (Program Files, a folder
        under Controlled Folder Access): even root adds nothing to it."""
        subprocess.run(["chattr", "+i", folder], check=True)
        self.addCleanup(subprocess.run, ["chattr", "-i", folder])
        with self.assertRaises(OSError):
            open(os.path.join(folder, "probe"), "w").close()

    def test_a_program_folder_that_cannot_be_written_keeps_output_in_the_players_folder(self):
        folder = self.unpack()
        self.immutable(folder)
        mine = wine_user_folder("AppData", "Local", "Jogo")
        shutil.rmtree(mine, ignore_errors=True)

        game = self.run_windowed(folder, args=[self.stage().root], output_folder=mine)
        game.wait_line("UI:: inicializacao ok")
        game.open_window()
        self.xvfb.key("Escape")
        self.assertEqual(game.wait_exit(), 0)
        self.assertIn("Contro:: init ok", game.lines())

        data = self.stage()
        os.unlink(data.path("data/npc.txt"))
        broken = self.run_windowed(folder, args=[data.root], output_folder=mine)
        self.assertEqual(broken.wait_fatal(), 1)
        self.assertEqual(broken.output("stderr.txt"), "NPC:: error on file: data/npc.txt\n")
        self.assertIn("stderr.txt", os.listdir(mine))
        self.assertFalse({"stdout.txt", "stderr.txt"} & set(os.listdir(folder)))

    def test_from_a_console_the_game_writes_there_and_the_prompt_waits_for_it(self):
        folder = self.unpack()
        console = Console('wine cmd /c "jogo.exe фаза & echo the prompt is back"', folder)
        self.addCleanup(console.kill)
        console.wait_exit()
        text = console.text()
        line = "jogo: no such folder: фаза"
        self.assertIn(line, text)
        self.assertIn("the prompt is back", text)
        self.assertLess(text.index(line), text.index("the prompt is back"), text)
        self.assertFalse({"stdout.txt", "stderr.txt"} & set(os.listdir(folder)))

    def test_ctrl_c_in_its_console_ends_the_game_with_the_status_windows_gives(self):
        # The console's Ctrl+C, sent as Windows' console sends the key's
        # (console_ctrl_c.c says why), once the game's window is open.
        folder = self.unpack()
        helper = os.path.join(WINDOWS_BUILD, "console_ctrl_c.exe")
        console = Console('wine "%s" jogo.exe "%s"' % (helper, self.stage(True).root), folder,
                          self.xvfb)
        self.addCleanup(console.kill)
        console.wait_text("UI:: inicializacao ok")
        console.wait_text(RELEASE)  # playing
        console.type("\r")
        self.assertEqual(console.wait_exit(), 0, console.text())
        text = console.text()
        self.assertIn("status: 0xc000013a", text)  # STATUS_CONTROL_C_EXIT
        self.assertIn("Contro:: init ok", text)
        self.assertFalse({"stdout.txt", "stderr.txt"} & set(os.listdir(folder)))

    def test_jogo_check_alone_in_its_console_waits_for_enter(self):
        folder = self.unpack()
        shutil.copytree(self.stage().root, os.path.join(self.scratch, "фаза"))
        console = Console('wine "%s" фаза --map фаза/m.png' % os.path.join(folder, "jogo-check.exe"),
                          self.scratch)
        self.addCleanup(console.kill)
        console.wait_text("Press Enter to close this window.")
        self.assertIn("jogo-check: map written to фаза/m.png", console.text())
        self.assertIsNone(console.proc.poll(), "the window stays until Enter")
        console.type("\r")
        self.assertEqual(console.wait_exit(), 0)


class ProgramFilesTest(unittest.TestCase):
    """What Explorer, the task bar and a virus scanner read in the shipped
    programs and the installer, read with the cross tools (no wine)."""

    @classmethod
    def setUpClass(cls):
        cls.folder = os.path.join(PACKAGE_DIR, os.path.basename(package_zip())[:-len(".zip")])

    def resources(self, path):
        return subprocess.run(["x86_64-w64-mingw32-windres", "-i", path, "-O", "rc"], check=True,
                              capture_output=True, text=True, errors="replace").stdout

    def version(self):
        with open(os.path.join(SOURCE_DIR, "CMakeLists.txt")) as f:
            return re.search(r"project\(jogo VERSION ([0-9.]+)", f.read()).group(1)

    def test_each_program_says_it_is_the_game_and_imports_no_thread_library_calls(self):
        for exe in PROGRAMS:
            with self.subTest(exe):
                path = os.path.join(self.folder, exe)
                rc = self.resources(path)
                self.assertNotIn("WinThreads", rc)
                self.assertEqual(rc.count("VERSIONINFO"), 1)
                for key, value in [("ProductName", "Jogo"), ("ProductVersion", self.version()),
                                   ("OriginalFilename", exe)]:
                    self.assertIn('VALUE "%s", "%s"\n' % (key, value), rc)
                self.assertIn("RT_GROUP_ICON", rc)
                dump = subprocess.run(["x86_64-w64-mingw32-objdump", "-p", path], check=True,
                                      capture_output=True, text=True).stdout
                self.assertIn("(Windows CUI)", dump)
                imported = set(re.findall(r"^\s+[0-9a-f]+\s+\d+\s+(\w+)$", dump, re.M))
                # The wide command line, never the code page's.
                self.assertIn("__wgetmainargs", imported)
                for call in ("SetSystemTime", "SuspendThread", "SetThreadContext", "OpenProcess",
                             "GetCommandLineA", "__getmainargs"):
                    self.assertNotIn(call, imported)
                self.assertIn("WriteConsoleW", imported)
                self.assertIn("CreateFileW", imported)

    def test_each_program_carries_the_manifest(self):
        import xml.etree.ElementTree as ET
        ns = {"a": "urn:schemas-microsoft-com:asm.v1", "c": "urn:schemas-microsoft-com:compatibility.v1"}
        for exe in PROGRAMS:
            with self.subTest(exe):
                with open(os.path.join(self.folder, exe), "rb") as f:
                    data = f.read()
                start, end = data.index(b"<?xml"), data.index(b"</assembly>") + len(b"</assembly>")
                root = ET.fromstring(data[start:end])
                settings = {el.tag.split("}")[1]: el.text.strip() for el in root.iter()
                            if el.tag.endswith(("}dpiAware", "}dpiAwareness", "}activeCodePage",
                                                "}longPathAware"))}
                self.assertEqual(settings, {"dpiAware": "true/pm",
                                            "dpiAwareness": "PerMonitorV2, PerMonitor",
                                            "activeCodePage": "UTF-8", "longPathAware": "true"})
                oses = [el.get("Id") for el in root.iter("{%s}supportedOS" % ns["c"])]
                self.assertIn("{8e0f7a12-bfb3-4fe8-b9a5-48fd50a15a9a}", oses)  # 10 and 11

    def test_the_icon_holds_every_size_windows_asks_for(self):
        with open(os.path.join(self.folder, "jogo.ico"), "rb") as f:
            data = f.read()
        _, kind, count = struct.unpack("<HHH", data[:6])
        self.assertEqual(kind, 1)
        sizes = {data[6 + 16 * i] or 256 for i in range(count)}
        self.assertLessEqual({16, 32, 48, 256}, sizes)

    def test_the_installer_has_the_games_version_information(self):
        rc = self.resources(installer())
        self.assertIn('VALUE "ProductName", "Jogo"\n', rc)
        self.assertIn('VALUE "ProductVersion", "%s"\n' % self.version(), rc)


class UnitTest(WineTestCase):
    def test_the_unit_tests_that_need_no_child_process_pass_under_wine(self):
        exe = os.path.join(WINDOWS_BUILD, "jogo_tests_windows.exe")
        env = wine_env(None)
        env["SDL_VIDEODRIVER"] = "dummy"
        done = subprocess.run(["wine", exe], cwd=self.scratch, env=env, capture_output=True,
                              timeout=300)
        out = read_text_bytes(done.stdout)
        self.assertEqual(done.returncode, 0, out[-3000:])
        self.assertIn("[  PASSED  ]", out)
        self.assertNotIn("[  FAILED  ]", out)


if __name__ == "__main__":
    unittest.main()
