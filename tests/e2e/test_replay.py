"""Replays as a player meets them: a run recorded with the keys in the real
window (jogo --record), played back headless (--replay --verify) and in the
window (--replay), ended by Escape or by a signal, and refused on another
stage.

The small game of test_game: a magenta ship over a background of
harness.background_color rows, red enemies.
"""

import os
import re
import signal
import subprocess
import unittest

from harness import GAME, SCREEN_W, sanitizer_env, wait_until
from test_game import COLLISION, MAGENTA, RELEASE, SHIP, START, GameTestCase

LOADED = "UI:: inicializacao ok"
RECORDED = r"Replay:: recorded (\d+) frames to .*"
PLAYED = r"Replay:: .*: (\d+) frames, (\d+) lines as recorded(.*)"
WIDE = 600  # the ship of the collision test


def verify(replay, cwd, timeout=60):
    """jogo --replay REPLAY --verify with no display: (status, stdout lines, stderr)."""
    env = {k: v for k, v in os.environ.items() if k != "DISPLAY"}
    env.update(sanitizer_env())
    p = subprocess.run([GAME, "--replay", replay, "--verify"], cwd=cwd, env=env,
                       stdin=subprocess.DEVNULL, capture_output=True, timeout=timeout)
    return p.returncode, p.stdout.decode().splitlines(), p.stderr.decode()


def frame_lines(lines):
    """The lines the game printed in its frames (enemies out, collisions)."""
    return [l for l in lines if re.fullmatch(RELEASE, l) or l == COLLISION]


class ReplayTestCase(GameTestCase):
    def record(self, data, replay, **kwargs):
        """Starts jogo --record REPLAY on `data`; waits for its window, focused."""
        game = self.game(data.root, args=("--record", replay), **kwargs)
        game.wait_line(LOADED)
        game.open_window()
        return game

    def steer_left_a_while(self, game):
        """Holds the left arrow until the ship has left its starting column."""
        self.xvfb.keydown("Left")
        wait_until(lambda: (self.ship(game)[1] or START)[0] < START[0] - 60, 10,
                   "the ship steered left")
        self.xvfb.keyup("Left")


class RecordTest(ReplayTestCase):
    def test_a_run_played_with_the_keys_verifies_and_replays_with_the_same_lines(self):
        # Two enemies: where they wait is drawn at random, and recorded.
        data = self.small_game(enemies=[200, 700])
        replay = data.path("run.txt")
        game = self.record(data, replay)
        self.steer_left_a_while(game)
        game.wait_line(RELEASE, start=0)
        game.wait_line(RELEASE, start=game.wait_line(RELEASE)[0] + 1)
        self.quit(game)
        recorded = game.lines()
        frames = int(re.fullmatch(RECORDED, recorded[-1]).group(1))
        played = frame_lines(recorded)
        self.assertGreaterEqual(len(played), 2)

        # Headless and as fast as it goes: the same lines, from the same frames.
        status, out, err = verify(replay, data.root)
        self.assertEqual((status, err), (0, ""))
        self.assertEqual(frame_lines(out), played)
        m = re.fullmatch(PLAYED, out[-1])
        self.assertEqual((int(m.group(1)), int(m.group(2)), m.group(3)), (frames, len(played), ""))

        # In the window, at its recorded pace: the same lines, and it ends by itself.
        again = self.game(data.root, args=("--replay", replay))
        again.wait_line(LOADED)
        again.open_window()
        again.wait_line(PLAYED, timeout=60)
        self.assertExitsCleanly(again)
        self.assertEqual(again.stderr(), "")
        self.assertEqual(frame_lines(again.lines()), played)

    def test_a_run_ended_by_a_signal_is_kept_to_its_last_frame(self):
        data = self.small_game(enemies=[100])
        replay = data.path("run.txt")
        game = self.record(data, replay)
        game.wait_line(RELEASE)
        game.proc.send_signal(signal.SIGTERM)
        self.assertEqual(game.wait_exit(5), -signal.SIGTERM)
        status, out, err = verify(replay, data.root)
        self.assertEqual((status, err), (0, ""))
        self.assertEqual(frame_lines(out), frame_lines(game.lines()))
        self.assertTrue(out[-1].endswith("; the recording stops there (the run was cut off)"),
                        out[-1])

    def test_a_collision_replays_at_the_same_place(self):
        # A ship 600 pixels wide: wherever it is steered, it spans every
        # column an enemy can wait at (their left edges lie in 200..599 and
        # the ship stays inside the window), so the enemy's random column is
        # recorded, the ship is steered with the keys, and the collision
        # follows however late the test sees the ship move.
        data = self.small_game(enemies=[2500])
        wide = data.sprite("wide.png", WIDE, SHIP, MAGENTA)
        data.player([(wide, 2, 100)])
        replay = data.path("run.txt")
        game = self.record(data, replay)
        with open(replay) as f:
            self.assertRegex(f.read(), r"(?m)^column \d+$", "the enemy's column, recorded")
        start = (SCREEN_W - WIDE) // 2
        self.xvfb.keydown("Left")
        # On a busy machine the enemy may reach the ship before the test sees
        # it move: the collision ends the steering as well.
        wait_until(lambda: COLLISION in game.lines() or
                   (game.box(MAGENTA) or (start,))[0] < start - 20, 10,
                   lambda: "the wide ship steered left of %d (now at %s)"
                   % (start, game.box(MAGENTA)))
        self.xvfb.keyup("Left")
        game.wait_line(COLLISION, timeout=15)
        self.quit(game)
        status, out, err = verify(replay, data.root)
        self.assertEqual((status, err), (0, ""))
        self.assertEqual(frame_lines(out), frame_lines(game.lines()))
        self.assertIn(COLLISION, out)
        with open(replay) as f:
            self.assertRegex(f.read(), r"log Control:: NPC/PC collision\n(log .*\n)*ship \d+ \d+\n")


class ReplayWindowTest(ReplayTestCase):
    def test_escape_ends_a_replay(self):
        data = self.small_game(enemies=[100])
        replay = data.path("run.txt")
        game = self.record(data, replay)
        game.wait_line(RELEASE)
        self.steer_left_a_while(game)
        self.quit(game)
        again = self.game(data.root, args=("--replay", replay))
        again.wait_line(LOADED)
        again.open_window()
        self.xvfb.key("Escape")
        self.assertExitsCleanly(again)
        self.assertRegex(again.lines()[-1], PLAYED)
        self.assertTrue(again.lines()[-1].endswith("; stopped with Escape"), again.lines()[-1])

    def test_a_replay_of_a_changed_stage_is_refused_naming_the_file(self):
        data = self.small_game(enemies=[100])
        replay = data.path("run.txt")
        game = self.record(data, replay)
        game.wait_line(RELEASE)
        self.quit(game)
        data.sprite("npc.png", 40, 40, MAGENTA)  # the enemy looks different now
        with open(replay) as f:
            line = 1 + [l.rstrip("\n").endswith(" data/npc.png") for l in f].index(True)
        again = self.game(data.root, args=("--replay", replay))
        self.assertEqual(again.wait_exit(20), 1)
        self.assertEqual(again.stderr(), "jogo: %s: line %d: recorded on another stage: "
                                         "data/npc.png differs from the one recorded\n"
                         % (replay, line))
        self.assertNotIn(LOADED, again.lines(), "no window opened")


if __name__ == "__main__":
    unittest.main()
