"""The game as `make install` and `make package` lay it out: installed into a
temporary prefix (whose name has a space) and started through its launchers
from somewhere else, the menu entry, AppStream data and manual page put
through their validators, and the Debian package that `make package` left.

Besides the harness's variables, CTest sets:

    JOGO_BUILD_DIR     the build tree to install from (cmake --install)
    JOGO_VERSION       the version the build was given
    JOGO_PACKAGE_DIR   where make package leaves the .deb
"""

import glob
import os
import re
import shutil
import subprocess
import tempfile
import unittest
import xml.etree.ElementTree as ElementTree

from harness import SCREEN_H, SCREEN_W, SOURCE_DIR, E2ETestCase, wait_until

BUILD_DIR = os.environ.get("JOGO_BUILD_DIR") or os.path.join(SOURCE_DIR, "build", "test")
VERSION = os.environ.get("JOGO_VERSION", "")
PACKAGE_DIR = os.environ.get("JOGO_PACKAGE_DIR") or os.path.join(SOURCE_DIR, "build", "package")

MAGENTA = (255, 0, 255)
SHIP = 40


def run(argv, **kwargs):
    """Runs a command to its end; returns (status, stdout, stderr) as text."""
    done = subprocess.run(argv, stdin=subprocess.DEVNULL, stdout=subprocess.PIPE,
                          stderr=subprocess.PIPE, timeout=300, **kwargs)
    return done.returncode, done.stdout.decode(errors="replace"), done.stderr.decode(errors="replace")


def install(prefix, destdir=None):
    """Installs the build tree under `prefix` (inside `destdir` when given)."""
    env = dict(os.environ)
    env.pop("DESTDIR", None)
    if destdir:
        env["DESTDIR"] = destdir
    status, out, err = run(["cmake", "--install", BUILD_DIR, "--prefix", prefix], env=env)
    if status != 0:
        raise AssertionError("cmake --install failed (%d):\n%s%s" % (status, out, err))


def files_below(root):
    """Every file and symbolic link below `root`, as paths relative to it."""
    found = set()
    for parent, _, names in os.walk(root):
        for name in names:
            found.add(os.path.relpath(os.path.join(parent, name), root))
    return found


def expected_files():
    """What an install holds below its prefix (the AppStream file aside: its
    name follows the application's id)."""
    files = {"games/jogo", "games/jogo-demo", "games/jogo-check", "lib/games/jogo/jogo",
             "lib/games/jogo/jogo-demo", "share/applications/jogo.desktop",
             "share/man/man6/jogo.6.gz", "share/man/man6/jogo-demo.6.gz",
             "share/man/man6/jogo-check.6.gz", "share/doc/jogo/copyright",
             "share/doc/jogo/changelog.gz", "share/doc/jogo/README.md",
             "share/doc/jogo/docs/making-stages.md"}
    files |= {"share/icons/hicolor/%dx%d/apps/jogo.png" % (n, n) for n in (48, 64, 128, 256)}
    files |= {"share/games/jogo/data/" + f for f in files_below(os.path.join(SOURCE_DIR, "data"))}
    return files


def metainfo_names(files):
    return [f for f in files if re.fullmatch(r"share/metainfo/[^/]+\.metainfo\.xml", f)]


# One install for the module, in a prefix whose name has a space.
PREFIX = None


def setUpModule():
    global PREFIX
    PREFIX = os.path.join(tempfile.mkdtemp(prefix="jogo-install-"), "a prefix")
    install(PREFIX)


def tearDownModule():
    if PREFIX:
        shutil.rmtree(os.path.dirname(PREFIX), ignore_errors=True)


def launcher(name="jogo"):
    return os.path.join(PREFIX, "games", name)


class InstalledGameTest(E2ETestCase):
    def elsewhere(self):
        """A fresh empty directory to start the launcher from."""
        path = tempfile.mkdtemp(prefix="jogo-cwd-")
        self.addCleanup(shutil.rmtree, path, ignore_errors=True)
        return path

    def test_install_lays_out_programs_launchers_data_and_desktop_files(self):
        installed = files_below(PREFIX)
        self.assertEqual(sorted(expected_files() - installed), [], "missing from the install")
        self.assertEqual(len(metainfo_names(installed)), 1, sorted(installed))
        for program in ["games/jogo", "games/jogo-demo", "lib/games/jogo/jogo",
                        "lib/games/jogo/jogo-demo"]:
            self.assertTrue(os.access(os.path.join(PREFIX, program), os.X_OK), program)

    def test_launcher_plays_the_installed_stage_from_another_directory(self):
        with open(os.path.join(SOURCE_DIR, "data", "fase1.txt")) as f:
            enemies = int(f.read().split()[1])
        game = self.start(launcher(), self.elsewhere())
        game.wait_line("Loaded NPCS: %d" % enemies, timeout=60)
        game.wait_line("UI:: inicializacao ok")
        game.open_window()
        self.xvfb.key("Escape")
        self.assertExitsCleanly(game)
        self.assertEqual(game.stderr(), "")

    def test_launcher_plays_the_stage_folder_it_is_given(self):
        # A one-ship stage of our own, in a folder with spaces in its name,
        # named relative to the directory the launcher starts from.
        data = self.data()
        ship = data.sprite("ship.png", SHIP, SHIP, MAGENTA)
        data.player([(ship, 2, 100)])
        data.stage(data.background(1200), [])
        spaced = data.root + " my stage"
        os.rename(data.root, spaced)
        data.root = spaced
        game = self.start(launcher(), os.path.dirname(spaced), args=[os.path.basename(spaced)])
        game.wait_line("Loaded NPCS: 0")
        game.open_window()
        x, y = SCREEN_W // 2 - SHIP // 2, SCREEN_H - SHIP  # centred on the bottom edge
        ship = (SHIP * SHIP, (x, y, x + SHIP - 1, y + SHIP - 1))
        wait_until(lambda: game.find(8, MAGENTA)[0] == ship, 10,
                   "the stage's magenta ship at the bottom centre")
        self.xvfb.key("Escape")
        self.assertExitsCleanly(game)
        self.assertEqual(game.stderr(), "")

    def test_moved_tree_still_works_through_a_symbolic_link(self):
        moved = os.path.join(self.elsewhere(), "moved tree")
        shutil.copytree(PREFIX, moved, symlinks=True)
        links = self.elsewhere()
        os.symlink(os.path.join(moved, "games", "jogo-demo"), os.path.join(links, "jogo-demo"))
        # The demo never frees its images: its leak check is test_demo's.
        demo = self.start(os.path.join(links, "jogo-demo"), self.elsewhere(), leaks=False)
        demo.wait_line("80")
        demo.open_window()
        self.xvfb.key("space")
        self.assertExitsCleanly(demo)
        self.assertEqual(demo.stderr(), "")


class LauncherInputTest(unittest.TestCase):
    """What the launchers say to what they are given, with no display at all:
    a launcher that started the game by mistake would show in its output."""

    def setUp(self):
        self.tmp = tempfile.mkdtemp(prefix="jogo-input-")
        self.addCleanup(shutil.rmtree, self.tmp, ignore_errors=True)

    def launch(self, name, args, cwd=None):
        env = {k: v for k, v in os.environ.items() if k not in ("DISPLAY", "SDL_VIDEODRIVER")}
        return run([launcher(name)] + args, cwd=cwd or self.tmp, env=env)

    def folder(self, name, files=()):
        path = os.path.join(self.tmp, name)
        os.makedirs(os.path.join(path, "data"))
        for f in files:
            open(os.path.join(path, f), "w").close()
        return path

    def test_bad_input_gives_one_line_and_status_1(self):
        t = self.tmp
        a_file = os.path.join(t, "fase1.txt")
        open(a_file, "w").close()
        no_stage = self.folder("a stage without its file", ["data/pc_1.txt"])
        no_player = self.folder("no player", ["data/fase1.txt"])
        self.folder("-dashed")
        no_images = self.folder("demo", ["data/pr.png"])
        cases = [
            ("missing folder", "jogo", [t + "/nowhere"], "no such folder: %s/nowhere" % t),
            ("empty name", "jogo", [""], "no such folder: "),
            ("a file, not a folder", "jogo", [a_file], "not a folder: " + a_file),
            ("folder without data/fase1.txt, spaces in its name", "jogo", [no_stage],
             "not a stage folder, missing file: %s/data/fase1.txt" % no_stage),
            ("folder without data/pc_1.txt", "jogo", [no_player],
             "not a stage folder, missing file: %s/data/pc_1.txt" % no_player),
            ("relative folder starting with a dash, with neither file", "jogo", ["--", "-dashed"],
             ["not a stage folder, missing file: -dashed/data/fase1.txt",
              "not a stage folder, missing file: -dashed/data/pc_1.txt"]),
            ("two folders", "jogo", [t, t], "one folder at most, got 2 arguments (see jogo --help)"),
            ("unknown option", "jogo", ["-x"], "unknown option: -x (see jogo --help)"),
            ("--start-at without its value", "jogo", ["--start-at"],
             "--start-at needs a value (see jogo --help)"),
            ("the game's options are not the demo's", "jogo-demo", ["--watch"],
             "unknown option: --watch (see jogo-demo --help)"),
            ("demo folder without data/test.png", "jogo-demo", [no_images],
             "not a demo folder, missing file: %s/data/test.png" % no_images),
        ]
        for name, program, args, lines in cases:
            with self.subTest(name):
                status, out, err = self.launch(program, args)
                lines = [lines] if isinstance(lines, str) else lines
                expected = "".join("%s: %s\n" % (program, line) for line in lines)
                self.assertEqual((status, out, err), (1, "", expected))

    def test_the_games_options_are_passed_on_with_or_without_a_folder(self):
        # The game itself judges the value: its usage line and status 2.
        stage = self.folder("stage", ["data/fase1.txt", "data/pc_1.txt"])
        usage = ("jogo: --start-at needs seconds from 0 to 86400, such as 40 or 12.5, not 'x'\n"
                 "usage: jogo [--watch] [--start-at SECONDS] | --record FILE | --replay FILE"
                 " [--verify]\n")
        for name, args in [("before the folder", ["--watch", "--start-at", "x", stage]),
                           ("after the folder, joined", [stage, "--start-at=x"]),
                           ("the installed stage", ["--start-at", "x", "--watch"])]:
            with self.subTest(name):
                self.assertEqual(self.launch("jogo", args), (2, "", usage))

    def test_a_replay_is_named_from_the_callers_folder(self):
        # The game starts in the stage's folder; the replay's name still
        # means the file beside the caller, in either form of the option.
        stage = self.folder("stage", ["data/fase1.txt", "data/pc_1.txt"])
        with open(os.path.join(self.tmp, "run.txt"), "w") as f:
            f.write("not a replay\n")
        for args in (["--replay", "run.txt", "--verify", stage], [stage, "--verify", "--replay=run.txt"]):
            with self.subTest(" ".join(args)):
                status, out, err = self.launch("jogo", args)
                self.assertEqual((status, err), (1, "jogo: %s/run.txt: line 1: not a jogo replay "
                                                    "(it begins with jogo-replay 1)\n" % self.tmp))

    def test_help_and_version(self):
        for program, needs, options in [("jogo", "data/fase1.txt",
                                         "[--watch] [--start-at SECONDS] | --record FILE | "
                                         "--replay FILE [--verify] "),
                                        ("jogo-demo", "data/test.png", "")]:
            with self.subTest(program):
                status, out, err = self.launch(program, ["--help"])
                self.assertEqual((status, err), (0, ""))
                self.assertTrue(out.startswith("Usage: %s %s[DIR]\n" % (program, options)), out)
                self.assertIn(needs, out)
                self.assertEqual(self.launch(program, ["--version"]),
                                 (0, "%s %s\n" % (program, VERSION), ""))


class UninstallTest(unittest.TestCase):
    def test_uninstall_removes_what_install_put_in_destdir_and_nothing_else(self):
        destdir = tempfile.mkdtemp(prefix="jogo-destdir-")
        self.addCleanup(shutil.rmtree, destdir, ignore_errors=True)
        install("/usr", destdir=destdir)
        root = os.path.join(destdir, "usr")
        self.assertEqual(sorted(expected_files() - files_below(root)), [])
        # Files of others: beside ours in a shared folder, and a player's own
        # stage file in the game's data folder.
        others = ["share/applications/other.desktop", "share/games/jogo/data/mine.txt"]
        for f in others:
            open(os.path.join(root, f), "w").close()
        status, out, err = run(["cmake", "--build", BUILD_DIR, "--target", "uninstall"],
                               env=dict(os.environ, DESTDIR=destdir))
        self.assertEqual(status, 0, out + err)
        self.assertEqual(files_below(destdir), {"usr/" + f for f in others})
        for own in ["lib/games/jogo", "share/doc/jogo", "share/games/jogo/data/img"]:
            self.assertFalse(os.path.exists(os.path.join(root, own)), own)
        self.assertTrue(os.path.isdir(os.path.join(root, "games")), "a shared folder stays")


class InstalledFilesTest(unittest.TestCase):
    """The menu entry, the AppStream data and the manual pages as Debian's
    own checkers see them: not a word of error or warning."""

    def assertQuiet(self, argv, **kwargs):
        status, out, err = run(argv, **kwargs)
        self.assertEqual((status, out + err), (0, ""), " ".join(argv))

    def test_desktop_entry_validates_and_starts_the_installed_launcher(self):
        desktop = os.path.join(PREFIX, "share/applications/jogo.desktop")
        self.assertQuiet(["desktop-file-validate", desktop])
        with open(desktop) as f:
            entry = dict(line.rstrip("\n").split("=", 1) for line in f if "=" in line)
        self.assertEqual(entry["Categories"], "Game;ArcadeGame;")
        self.assertEqual(entry["Icon"], "jogo")
        self.assertTrue(entry["Exec"].endswith("/games/jogo"), entry["Exec"])

    def test_appstream_metadata_validates(self):
        (name,) = metainfo_names(files_below(PREFIX))
        path = os.path.join(PREFIX, name)
        # --no-net: the screenshot's address is not fetched here.
        status, out, err = run(["appstreamcli", "validate", "--no-net", "--pedantic", path])
        self.assertEqual(status, 0, out + err)
        self.assertNotRegex(out + err, r"(?m)^[EWI]: ", out + err)
        component = ElementTree.parse(path).getroot()
        self.assertEqual(os.path.basename(name), component.findtext("id") + ".metainfo.xml")
        self.assertEqual(component.findtext("launchable"), "jogo.desktop")
        self.assertEqual(component.find("releases/release").get("version"), VERSION)
        self.assertIsNotNone(component.findtext("screenshots/screenshot/image"))

    def test_manual_pages_render_without_warnings(self):
        man = os.path.join(PREFIX, "share/man")
        # groff with every warning on; -z: check, print nothing.
        status, out, err = run(["sh", "-c", 'gzip -dc "$1" | groff -man -Tutf8 -ww -z', "sh",
                                os.path.join(man, "man6/jogo.6.gz")])
        self.assertEqual((status, out + err), (0, ""))
        # man(1) itself, as a player meets the pages (jogo-demo's is a .so
        # link to jogo's, followed from the manual's root).
        for page in ["jogo.6.gz", "jogo-demo.6.gz"]:
            with self.subTest(page):
                status, out, err = run(["man", "--warnings", "-E", "UTF-8", "-l", "-Tutf8",
                                        os.path.join(man, "man6", page)], cwd=man,
                                       env=dict(os.environ, MANWIDTH="80"))
                self.assertEqual((status, err), (0, ""))
                self.assertRegex(out[:400], r"jogo,\s+jogo-demo,\s+jogo-check\s+-\s+steer a ship")


class DebPackageTest(unittest.TestCase):
    """The .deb of make package (which make test builds before the suite)."""

    @classmethod
    def setUpClass(cls):
        debs = glob.glob(os.path.join(PACKAGE_DIR, "jogo_*.deb"))
        if len(debs) != 1:
            raise AssertionError("expected one jogo_*.deb in %s (run make package), found %r"
                                 % (PACKAGE_DIR, debs))
        cls.deb = debs[0]

    def field(self, name):
        status, out, err = run(["dpkg-deb", "--field", self.deb, name])
        self.assertEqual(status, 0, err)
        return out.strip()

    def test_control_fields(self):
        self.assertEqual(self.field("Package"), "jogo")
        self.assertEqual(self.field("Version"), VERSION)
        self.assertEqual(self.field("Section"), "games")
        # Found by dpkg-shlibdeps in the programs: packages with versions.
        depends = self.field("Depends")
        for package in ["libsdl1.2debian", "libsdl-image1.2", "libc6", "libstdc++6"]:
            self.assertRegex(depends, r"(^|, )%s \(>= [^)]+\)" % re.escape(package))

    def test_file_list_is_the_install_under_usr(self):
        status, out, err = run(["dpkg-deb", "--contents", self.deb])
        self.assertEqual(status, 0, err)
        paths = [line.split()[5] for line in out.splitlines()]
        files = {p[len("./usr/"):] for p in paths if not p.endswith("/")}
        self.assertEqual(sorted(expected_files() - files), [], "missing from the package")
        self.assertEqual(len(metainfo_names(files)), 1, sorted(files))
        self.assertEqual([p for p in paths if not p.startswith("./usr/") and p != "./"], [])
        self.assertEqual([p for p in paths if p.startswith("./usr/local")], [])

    def test_lintian_finds_no_error_or_warning(self):
        status, out, err = run(["lintian", "--fail-on", "error,warning", self.deb])
        self.assertNotRegex(out, r"(?m)^[EW]: ", out)
        self.assertEqual(status, 0, out + err)


if __name__ == "__main__":
    unittest.main()
