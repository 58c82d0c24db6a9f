"""Playtesting a stage: jogo --watch reads the stage again when its files
change, --start-at starts it part of the way in; and what every game has:
SIGINT and SIGTERM end it, its window is named.

The small game of test_game: a magenta ship over a background whose every
row has its own colour (harness.background_color), so the row at the top of
the window tells how far the scenery has climbed.
"""

import os
import re
import shutil
import signal
import subprocess
import time
import unittest

from harness import CHECK, SCREEN_H, SCREEN_W, background_color, wait_until
from test_game import COLLISION, GREEN, MAGENTA, RED, RELEASE, SHIP, YELLOW, GameTestCase

BLUE = (0, 0, 255)
WAITING = (64, 16, 16)  # the plain screen of a stage waiting for a fix
WATCHING = r"Playtest:: watching \d+ files"
RELOADED = r"Playtest:: reloaded, stage from (\d+) ms"
NOT_RELOADED = r"Playtest:: not reloaded, .*"
FALLING_ROWS = 2400  # the height of StartAtTest's enemy in flight


def pixels(shot):
    """(width, height, rgb bytes) of a binary PPM."""
    m = re.match(rb"P6\s+(\d+)\s+(\d+)\s+255\s", shot)
    return int(m.group(1)), int(m.group(2)), shot[m.end():]


def row_shown(shot, y=0):
    """The background row drawn at window row `y`, read from column 0, where
    neither ship nor enemies ever are (enemies start in columns 200..599)."""
    w, _, rgb = pixels(shot)
    r, g, _ = rgb[3 * w * y:3 * w * y + 3]
    return (r - 64) + 97 * (g - 64)


def color_box(shot, color, tol=8):
    """Bounding box of the pixels within `tol` of `color`, or None."""
    w, h, rgb = pixels(shot)
    ys, xs = [], []
    for y in range(h):
        line = rgb[3 * w * y:3 * w * (y + 1)]
        for x in range(w):
            if all(abs(line[3 * x + c] - color[c]) <= tol for c in range(3)):
                ys.append(y)
                xs.append(x)
    return (min(xs), min(ys), max(xs), max(ys)) if xs else None


def write_atomically(path, text):
    """As editors save: a new file renamed over the old one."""
    with open(path + ".new", "w") as f:
        f.write(text)
    os.replace(path + ".new", path)


def check_lines(folder):
    """What jogo-check says of `folder`, its summary line left out."""
    done = subprocess.run([CHECK, folder], stdout=subprocess.PIPE, stderr=subprocess.PIPE,
                          timeout=60, env=dict(os.environ, SDL_VIDEODRIVER="dummy"))
    return done.stdout.decode().splitlines()[:-1]


def counted(n, one, many):
    return "%d %s" % (n, one if n == 1 else many)


def warnings_said(lines):
    """", 2 warnings" as the caption adds it to a good reading of the stage."""
    n = len([l for l in lines if ": warning: " in l])
    return ", " + counted(n, "warning", "warnings") if n else ""


def first_error(lines, root):
    """The caption's words for a stage that does not check clean: its first
    error, then how many more problems follow."""
    errors = [l[len(root) + 1:] for l in lines if ": error: " in l]
    warnings = len([l for l in lines if ": warning: " in l])
    more = ([counted(len(errors) - 1, "more error", "more errors")] if len(errors) > 1 else []) + \
           ([counted(warnings, "warning", "warnings")] if warnings else [])
    return errors[0] + (" (%s)" % ", ".join(more) if more else "")


class PlaytestCase(GameTestCase):
    def enemies(self, data, kinds):
        """Enemy files, one per (name, colour); translucent, so none collides."""
        return {name: data.enemy(name + ".txt",
                                 [(data.sprite(name + ".png", 40, 40, rgb, 254), 2, 100)])
                for name, rgb in kinds}

    def playtest(self, data, *args):
        game = self.game(data.root, args=args)
        game.wait_line("UI:: inicializacao ok")
        game.open_window()
        return game

    def caption(self, game):
        return self.xvfb.xdotool("getwindowname", game.window).strip()


class WatchTest(PlaytestCase):
    def watched_game(self):
        data = self.data()
        ship = data.sprite("ship.png", SHIP, SHIP, MAGENTA)
        data.player([(ship, 2, 100)])
        npc = self.enemies(data, [("npc", RED)])["npc"]
        data.sprite("blue.png", 40, 40, BLUE, 254)  # for the edit, not used yet
        # One enemy every 250 ms, so some are always on screen.
        data.stage(data.background(3000), [(npc, t) for t in range(0, 60000, 250)])
        game = self.playtest(data, "--watch")
        game.wait_line(WATCHING)
        wait_until(lambda: game.find(8, RED)[0][0] > 0, 10, "a red enemy on screen")
        return data, game

    def test_an_edited_enemy_file_is_picked_up_and_its_new_frames_show(self):
        data, game = self.watched_game()
        # Prompt: the game reloads once its files have been quiet for a
        # moment (150 ms), within a frame or two. A machine's speed is no
        # measure of that, so the reload is timed against what a look at the
        # game costs on this machine around it: from a key press to the ship
        # seen moving, the slower of one before and one after. A reload that
        # waited for something else (another save, the file settling for a
        # second) takes many such looks.
        before = self.one_look(game)
        at = len(game.lines())
        saved = time.monotonic()
        write_atomically(data.path("data/npc.txt"),
                         "straight none 0 none 1000 100 1\n1\ndata/blue.png 2 100\n")
        i, m = game.wait_line(RELOADED, start=at, timeout=30)
        took = time.monotonic() - saved
        self.assertEqual(m.group(1), "0")
        # The stage was loaded again, and starts again from its beginning.
        game.wait_line("Contro:: init ok", start=at)
        look = max(before, self.one_look(game))
        self.assertLess(took, 0.15 + 6 * look, "the reload came late: %.2f s after the save, "
                        "where a key press showed on screen in %.2f s" % (took, look))
        wait_until(lambda: game.find(8, BLUE)[0][0] > 0, 10, "a blue enemy on screen")
        self.assertEqual(game.find(8, RED)[0][0], 0, "red enemies after the reload")
        warned = warnings_said(check_lines(data.root))
        self.assertEqual(self.caption(game), "Jogo: reloaded (1)" + warned)
        # A second save reads as one: the caption counts them.
        at = len(game.lines())
        write_atomically(data.path("data/npc.txt"),
                         "straight none 0 none 1000 100 1\n1\ndata/blue.png 2 110\n")
        game.wait_line(RELOADED, start=at, timeout=10)
        self.assertEqual(self.caption(game), "Jogo: reloaded (2)" + warned)
        self.quit_keeping_stderr(game)

    def test_warnings_are_printed_at_start_and_at_each_reload_and_counted_in_the_caption(self):
        data, game = self.watched_game()
        expected = [l[len(data.root) + 1:] for l in check_lines(data.root + "/")]
        self.assertTrue(expected and all(": warning: " in l for l in expected), expected)
        wait_until(lambda: game.stderr().splitlines() == expected, 5,
                   lambda: "the warnings at start %r, got %r" % (expected, game.stderr()))
        self.assertEqual(self.caption(game), "Jogo: " + counted(len(expected), "warning",
                                                                "warnings"))
        # The enemy gets its explosion: one warning less.
        at, err_at = len(game.lines()), len(game.stderr())
        write_atomically(data.path("data/npc.txt"), "straight none 0 none 1000 100 1\n2\n"
                         "data/npc.png 2 100\ndata/blue.png 5 100\n")
        game.wait_line(RELOADED, start=at, timeout=10)
        now = [l[len(data.root) + 1:] for l in check_lines(data.root + "/")]
        self.assertEqual(len(now), len(expected) - 1, now)
        wait_until(lambda: game.stderr()[err_at:].splitlines() == now, 5,
                   lambda: "the warnings %r, got %r" % (now, game.stderr()[err_at:]))
        self.assertEqual(self.caption(game), "Jogo: reloaded (1), " +
                         counted(len(now), "warning", "warnings"))
        self.quit_keeping_stderr(game)

    def test_a_broken_file_gets_the_checkers_lines_and_the_game_plays_on(self):
        data, game = self.watched_game()
        npc = data.path("data/npc.txt")
        good = open(npc).read()
        # The game's own reading of each of these, as jogo-check gives it.
        cases = [
            ("half-written", lambda: write_atomically(npc, good[:good.index(" 2 100")])),
            ("removed", lambda: os.unlink(npc)),
            ("a folder", lambda: os.mkdir(npc)),
            ("a FIFO", lambda: (os.rmdir(npc), os.mkfifo(npc))),
        ]
        for name, damage in cases:
            with self.subTest(name):
                at, err_at = len(game.lines()), len(game.stderr())
                damage()
                expected = check_lines(data.root + "/")
                errors = [l for l in expected if ": error: " in l]
                self.assertTrue(errors, expected)
                game.wait_line(NOT_RELOADED, start=at, timeout=10)
                wait_until(lambda: game.stderr()[err_at:].splitlines() == [
                    l[len(data.root) + 1:] for l in expected], 5,
                    lambda: "the checker's lines %r, got %r" % (expected, game.stderr()[err_at:]))
                self.assertEqual(self.caption(game), "Jogo: " + first_error(expected, data.root))
                # Still playing the stage it had: the red enemies fall on.
                before = game.find(8, RED)[0][1]
                wait_until(lambda: game.find(8, RED)[0][1] not in (None, before), 5,
                           "the red enemies moving")
        os.unlink(npc)
        write_atomically(npc, good)
        game.wait_line(RELOADED, start=len(game.lines()) - 1)
        self.assertEqual(self.caption(game), "Jogo: reloaded (1)" + warnings_said(
            check_lines(data.root)))
        self.quit_keeping_stderr(game)

    def test_started_on_a_broken_stage_it_waits_for_a_fix_then_plays(self):
        data = self.data()
        data.player([(data.sprite("ship.png", SHIP, SHIP, MAGENTA), 2, 100)])
        npc = self.enemies(data, [("npc", RED)])["npc"]
        data.stage(data.background(3000), [(npc, t) for t in range(0, 60000, 250)])
        with open(data.path(npc)) as f:
            good = f.read()
        with open(data.path(npc), "w") as f:
            f.write(good.replace(" 2 100", " 9 100"))  # no such state
        expected = check_lines(data.root + "/")
        self.assertTrue([l for l in expected if ": error: " in l], expected)
        game = self.game(data.root, args=["--watch"])
        game.wait_line(r"Playtest:: not started, 1 error: waiting for a fix")
        game.wait_line("UI:: inicializacao ok")
        game.open_window()
        wait_until(lambda: game.stderr().splitlines() == [l[len(data.root) + 1:]
                                                           for l in expected], 5,
                   lambda: "the checker's lines %r, got %r" % (expected, game.stderr()))
        self.assertEqual(self.caption(game), "Jogo (waiting for a fix): " +
                         first_error(expected, data.root))
        # A plain screen, all of it.
        wait_until(lambda: game.find(4, WAITING)[0][0] == SCREEN_W * SCREEN_H, 5,
                   lambda: "a plain screen, got %r" % (game.find(4, WAITING),))
        self.assertNotIn("Contro:: init ok", game.lines())
        # Still broken after a save: it waits on.
        at = len(game.lines())
        write_atomically(data.path(npc), good.replace(" 2 100", " 8 100"))
        game.wait_line(NOT_RELOADED, start=at, timeout=10)
        self.assertTrue(self.caption(game).startswith("Jogo (waiting for a fix): "))
        # Mended: the stage plays, in the same window.
        at = len(game.lines())
        write_atomically(data.path(npc), good)
        game.wait_line(r"Playtest:: started, stage from 0 ms", start=at, timeout=10)
        wait_until(lambda: game.find(8, RED)[0][0] > 0, 10, "a red enemy on screen")
        self.assertEqual(self.caption(game), "Jogo: started" + warnings_said(
            check_lines(data.root)))
        # Later saves are reloads, as ever.
        at = len(game.lines())
        write_atomically(data.path(npc), good.replace(" 2 100", " 2 120"))
        game.wait_line(RELOADED, start=at, timeout=10)
        self.assertTrue(self.caption(game).startswith("Jogo: reloaded (1)"))
        self.quit_keeping_stderr(game)

    def test_escape_ends_the_wait_for_a_fix(self):
        data = self.small_game()
        os.unlink(data.path("data/pc_1.txt"))
        game = self.game(data.root, args=["--watch", "--start-at", "5"])
        game.wait_line(r"Playtest:: not started, 1 error: waiting for a fix")
        game.open_window()
        self.assertEqual(self.caption(game), "Jogo (waiting for a fix): " +
                         first_error(check_lines(data.root), data.root))
        self.assertTrue(self.caption(game).startswith(
            "Jogo (waiting for a fix): data/pc_1.txt: error: PC:: error on file: data/pc_1.txt"))
        self.quit_keeping_stderr(game)

    def test_the_stage_folder_removed_while_watched(self):
        data, game = self.watched_game()
        at = len(game.lines())
        shutil.rmtree(data.root)
        game.wait_line(NOT_RELOADED, start=at, timeout=10)
        self.assertTrue(self.caption(game).startswith("Jogo: data/fase1.txt: error: "),
                        self.caption(game))
        # It plays on with what it has.
        before = game.find(8, RED)[0][1]
        wait_until(lambda: game.find(8, RED)[0][1] not in (None, before), 5,
                   "the red enemies moving")
        self.quit_keeping_stderr(game)

    def one_look(self, game):
        """Seconds from pressing Right to seeing the ship move: one round
        through the X server, the game's frame loop and a look at its window,
        on this machine under its present load."""
        before = self.ship(game)[1]
        pressed = time.monotonic()
        self.xvfb.keydown("Right")
        try:
            wait_until(lambda: self.ship(game)[1] not in (None, before), 10,
                       lambda: "the ship moving right from %s" % (before,))
        finally:
            self.xvfb.keyup("Right")
        return time.monotonic() - pressed

    def quit_keeping_stderr(self, game):
        self.xvfb.key("Escape")
        self.assertExitsCleanly(game)
        self.assertNotIn(COLLISION, game.lines())


class StartAtTest(PlaytestCase):
    def test_scenery_row_and_an_enemy_in_flight_where_the_rules_put_them(self):
        data = self.data()
        data.player([(data.sprite("ship.png", SHIP, SHIP, MAGENTA), 2, 100)])
        kinds = self.enemies(data, [("long_gone", RED), ("later", YELLOW)])
        # The enemy in flight is as tall as four windows, so that it is in
        # view for ten seconds of the stage: the verdict is read from
        # whichever picture the test gets first, however late that is.
        tall = data.sprite("falling.png", 40, FALLING_ROWS, GREEN, 254)
        kinds["falling"] = data.enemy("falling.txt", [(tall, 2, 100)])
        # 3000 rows: at 20 s the scenery has climbed 1000 rows, so the top of
        # the window shows row 3000 - 600 - 1000.
        data.stage(data.background(3000), [(kinds["long_gone"], 10000),
                                           (kinds["falling"], 19900),
                                           (kinds["later"], 30000)])
        game = self.playtest(data, "--start-at", "20")
        game.wait_line(r"Playtest:: starting at 20000 ms, 2 enemies already out")

        def green_shot():
            shot = game.shot()
            return (shot, color_box(shot, GREEN)) if color_box(shot, GREEN) else None

        shot, box = wait_until(green_shot, 10, "the falling enemy on screen")
        row = row_shown(shot)
        self.assertEqual(pixels(shot)[2][:3], bytes(background_color(row)))
        self.assertLessEqual(row, 1400, "the scenery began below its row at 20 s")
        # Stage time of this picture, from the scenery (a row every 20 ms);
        # the enemy has fallen 0.3 px a ms since 19.9 s from just above the
        # top. Both come from the same frame.
        now = 20000 + (1400 - row) * 20
        top = -FALLING_ROWS + (now - 19900) * 0.3
        self.assertAlmostEqual(box[1], max(top, 0), delta=16, msg="top at %d ms" % now)
        self.assertAlmostEqual(box[3], min(top + FALLING_ROWS - 1, SCREEN_H - 1), delta=16,
                               msg="bottom at %d ms" % now)
        self.assertIsNone(color_box(shot, RED), "the enemy of 10 s has fallen past the bottom")
        self.assertIsNone(color_box(shot, YELLOW), "the enemy of 30 s came out early")
        # Stage time goes on counting from the stage's start: the first enemy
        # to come out is the one of 30 s, at 30 s of the stage.
        _, m = game.wait_line(RELEASE, timeout=30)
        self.assertGreater(int(m.group(1)), 30000)
        self.quit(game)
        self.assertEqual(len([l for l in game.lines() if re.fullmatch(RELEASE, l)]), 1,
                         "a skipped enemy said it came out")

    def test_a_time_past_the_end_starts_the_fly_out(self):
        data = self.small_game(rows=1000)  # an 8-second stage
        game = self.playtest(data, "--start-at", "30.5")
        wait_until(lambda: self.ship(game)[0] == 0, 10, "the ship flying out")
        self.assertEqual(row_shown(game.shot()), 0)
        self.quit(game)

    def test_bad_values_are_usage_errors(self):
        data = self.small_game()
        for value in ["-1", "abc", "", "1e3", "12.", "0.0001", "86400.001",
                      "99999999999999999999"]:
            with self.subTest(value=value):
                game = self.game(data.root, args=["--start-at", value])
                self.assertExitsCleanly(game, status=2)
                self.assertEqual(game.stderr(),
                                 "jogo: --start-at needs seconds from 0 to 86400, such as 40 or"
                                 " 12.5, not '%s'\nusage: jogo [--watch] [--start-at SECONDS]"
                                 " | --record FILE | --replay FILE [--verify]\n" % value)
                self.assertEqual(game.lines(), [])


class SignalTest(PlaytestCase):
    def test_sigint_and_sigterm_end_the_game_at_once(self):
        data = self.small_game(enemies=[0], enemy_alpha=254)
        playing = [RELEASE, "Playtest:: starting at .*"]  # the frame loop runs
        for driver, sig, args, ready in [
                ("x11", signal.SIGINT, (), playing[0]), ("x11", signal.SIGTERM, (), playing[0]),
                ("dummy", signal.SIGINT, (), playing[0]), ("dummy", signal.SIGTERM, (), playing[0]),
                ("x11", signal.SIGINT, ("--watch", "--start-at", "1"), playing[1])]:
            with self.subTest(driver=driver, signal=sig.name, args=args):
                game = self.game(data.root, driver=driver, args=args)
                game.wait_line(ready)
                game.proc.send_signal(sig)
                # A shell reports it as 128 + the signal: 130, 143.
                self.assertEqual(game.wait_exit(5), -sig)


class WindowNameTest(PlaytestCase):
    def test_the_window_is_named_jogo_with_an_icon(self):
        game = self.play(self.small_game())
        self.assertEqual(self.caption(game), "Jogo")
        hints = self.xvfb.run(["xprop", "-id", game.window, "WM_HINTS"])
        self.assertIn("bitmap id # to use for icon", hints)
        self.quit(game)


if __name__ == "__main__":
    unittest.main()
