"""The game as a player meets it: the real binary in a private X server, keys
through XTEST, and what ends up in its window.

Most tests run a small made-up game (harness.GameData): one-colour sprites in
pure colours over a background whose channels stay in 64..160, so a sprite is
found by its colour alone and a scroll changes every row of the picture.
"""

import os
import re
import signal
import struct
import unittest

from harness import (SCREEN_H, SCREEN_W, SOURCE_DIR, E2ETestCase, Recording, hexcolor, hold_for,
                     wait_until)

MAGENTA = (255, 0, 255)
GREEN = (0, 255, 0)
YELLOW = (255, 255, 0)
RED = (255, 0, 0)
CYAN = (0, 255, 255)

SHIP = 40  # the small game's ship is 40x40
START = (SCREEN_W // 2 - SHIP // 2, SCREEN_H - SHIP)  # centred on the bottom edge


def box_at(x, y, w=SHIP, h=SHIP):
    return (x, y, x + w - 1, y + h - 1)


def single(value):
    """`value` rounded to a C float, as the game keeps its scroll."""
    return struct.unpack("f", struct.pack("f", value))[0]


def stage_end(frames, rows):
    """The first of the recorded `frames` whose scroll ends a stage with
    `rows` rows above its first window, or None. The scroll follows the
    game's tick itself (not the stage clock's start) and adds each frame's
    time in floats, so the recorded ticks are added up the same way: a test
    that judged by the clock alone would be off by a frame now and then."""
    speed, last, pixel = single(0.05), 0, 0.0
    for frame in frames:
        tick = frame[0]
        pixel = single(pixel + single(single(tick - last) * speed))
        last = tick
        if int(pixel) > rows:
            return frame
    return None


RELEASE = r"Control:: enemy on screen, time: (\d+)"
COLLISION = "Control:: NPC/PC collision"
BOOM_MS = 2500  # each frame of CollisionTest's explosions
LEFT = 2  # the direction mask's bit for Left, as a replay records it
STILL_MS = 400  # the game's time a released ship is watched for not moving
STAGE_ROWS = 150  # StageEndTest's stage: the rows above its first window
# From the bottom (y 560) out of the window (y -40) at 0.7 px/ms: 857 ms; a
# ship gone sooner than this after it was seen at the bottom did not climb.
FLY_OUT_MS = 600


class GameTestCase(E2ETestCase):
    def small_game(self, rows=3000, enemies=(), enemy_alpha=255):
        """A magenta 40x40 ship over a `rows`-tall background; `enemies` are
        appearance times of 40x40 red enemies with the given alpha."""
        data = self.data()
        ship = data.sprite("ship.png", SHIP, SHIP, MAGENTA)
        data.player([(ship, 2, 100)])
        enemy = data.enemy("npc.txt", [(data.sprite("npc.png", 40, 40, RED, enemy_alpha), 2, 100)])
        data.stage(data.background(rows), [(enemy, t) for t in enemies])
        return data

    def play(self, data):
        """Starts the game on `data`, waits for its window and focuses it."""
        game = self.game(data.root)
        game.wait_line("UI:: inicializacao ok")
        game.open_window()
        return game

    def ship(self, game):
        """(pixel count, bounding box) of the magenta ship in the window."""
        return game.find(8, MAGENTA)[0]

    def wait_ship_at(self, game, box, timeout=10):
        """Waits until the whole ship, and nothing else magenta, is at `box`."""
        wait_until(lambda: self.ship(game) == (SHIP * SHIP, box), timeout,
                   lambda: "the ship at %s (now %s)" % (box, self.ship(game)))

    def quit(self, game):
        self.xvfb.key("Escape")
        self.assertExitsCleanly(game)
        self.assertEqual(game.stderr(), "")


class StartupTest(GameTestCase):
    def test_shipped_game_loads_in_file_order_and_releases_enemies_on_time(self):
        def tokens(name):
            with open(os.path.join(SOURCE_DIR, name)) as f:
                return f.read().split()

        def frame_lines(toks):  # toks starts at the frame count
            return ["SpriteBase:: loaded %s state=%d delay=%d"
                    % (toks[1 + 3 * i], int(toks[2 + 3 * i]), int(toks[3 + 3 * i]))
                    for i in range(int(toks[0]))]

        stage = tokens("data/fase1.txt")
        records = [stage[2 + 4 * i:6 + 4 * i] for i in range(int(stage[1]))]
        expected = []
        for enemy_file, _, _, _ in records:
            expected += frame_lines(tokens(enemy_file)[7:])
        expected.append("Loaded NPCS: %d" % len(records))
        expected += frame_lines(tokens("data/pc_1.txt"))
        expected += ["PC:: player carregado: data/pc_1.txt", "Contro:: init ok",
                     "UI:: inicializacao ok"]

        # Recorded: the recording holds every frame's clock, so "on time"
        # means in the first frame past the enemy's time, however far apart
        # a loaded machine spaces the frames.
        replay = os.path.join(self.data().root, "run.replay")
        game = self.game(SOURCE_DIR, args=("--record", replay))
        ready, _ = game.wait_line("UI:: inicializacao ok", timeout=60)
        self.assertEqual(game.lines()[:ready + 1], expected)
        game.open_window()

        first = min(int(time) for _, time, _, _ in records)
        _, m = game.wait_line(RELEASE, start=ready + 1, timeout=first / 1000 + 20)
        released = int(m.group(1))
        self.assertGreater(released, first)
        self.xvfb.key("Escape")
        self.assertExitsCleanly(game)
        self.assertEqual(game.stderr(), "")
        with open(replay) as f:
            recorded = [line.split(" ", 1) + [""] for line in f.read().splitlines()]
        begin = next(int(r[1]) for r in recorded if r[0] == "begin")
        stage_times = []  # of each frame, up to the one that released the enemy
        for kind, rest, _ in recorded:
            if kind == "frame":
                stage_times.append(int(rest.split()[0]) - begin)
            elif kind == "log" and re.fullmatch(RELEASE, rest):
                break
        self.assertEqual(stage_times[-1], released, "the release line's time is its frame's")
        # The frame before (or the stage's start, for the first frame).
        before = stage_times[-2] if len(stage_times) > 1 else 0
        self.assertLessEqual(before, first, "released a frame after its time: %r"
                             % stage_times[-3:])

    def test_enemies_come_out_after_their_times_in_time_order(self):
        # Out of order in the file; translucent, so none can hit the ship.
        times = [600, 0, 300, 300]
        game = self.play(self.small_game(enemies=times, enemy_alpha=254))
        released = []
        at = 0
        for _ in times:
            at, m = game.wait_line(RELEASE, start=at, timeout=10)
            released.append(int(m.group(1)))
            at += 1
        for due, shown in zip(sorted(times), released):
            self.assertGreater(shown, due, released)
        self.assertEqual(released, sorted(released))
        self.quit(game)
        self.assertEqual(len([l for l in game.lines() if l.startswith("Control:: enemy")]),
                         len(times), "an enemy came out twice")

    def test_fails_with_one_line_and_status_1(self):
        empty = self.data()  # a working directory without data/
        cases = [
            ("no display", dict(cwd=SOURCE_DIR, display=False),
             r"UI:: Unable to (switch video mode|init SDL): .+\n", "Contro:: init ok"),
            ("no data/", dict(cwd=empty.root),
             r"Stage:: error on file: data/fase1.txt\nException during stage creation\n", None),
        ]
        for name, kwargs, stderr, last in cases:
            with self.subTest(name):
                program = self.game(**kwargs)
                self.assertExitsCleanly(program, timeout=60, status=1)
                self.assertRegex(program.stderr(), "^" + stderr + "$")
                lines = program.lines()
                self.assertEqual(lines[-1] if lines else None, last)


class SteeringTest(GameTestCase):
    def test_arrows_steer_to_every_edge_and_no_further(self):
        game = self.play(self.small_game())
        self.wait_ship_at(game, box_at(*START))
        right, bottom = SCREEN_W - SHIP, SCREEN_H - SHIP
        steps = [  # keys held, where the ship must end up
            (["Left", "Right"], box_at(right, bottom)),  # right beats left
            (["Up"], box_at(right, 0)),
            (["Left"], box_at(0, 0)),
            (["Up", "Down"], lambda box: box[0] == 0 and box[1] >= 100),  # down beats up
            (["Down"], box_at(0, bottom)),
        ]
        for keys, where in steps:
            with self.subTest(keys=keys):
                self.xvfb.keydown(*keys)
                try:
                    if callable(where):
                        wait_until(lambda: where(self.ship(game)[1]), 10,
                                   lambda: "the ship moving down (now %s)" % (self.ship(game),))
                    else:
                        self.wait_ship_at(game, where)
                finally:
                    self.xvfb.keyup(*keys)
        self.quit(game)

    def test_ship_stops_when_the_key_is_released(self):
        # Recorded: each frame's clock and keys reach the file as the frame is
        # played, so the test lets go of the arrow as soon as the game has
        # steered with it, and judges "stopped" over the game's own time, not
        # over however long a busy machine takes to look at the window.
        data = self.small_game(rows=8000)  # 150 s: the ship flies off at the end
        recording = Recording(data.path("run.replay"))
        game = self.game(data.root, args=("--record", recording.path))
        game.wait_line("UI:: inicializacao ok")
        game.open_window()
        self.wait_ship_at(game, box_at(*START))
        right_edge = box_at(SCREEN_W - SHIP, START[1])

        # Each try steers left from the right edge: 760 px, about 1.9 s of the
        # game's time for the release to land. One that lands only at the left
        # edge shows nothing and is taken again; a ship that never stops short
        # of the edge fails every try.
        tries = []
        for _ in range(5):
            self.xvfb.keydown("Right")
            try:
                self.wait_ship_at(game, right_edge)
            finally:
                self.xvfb.keyup("Right")
            start = len(recording.poll())
            self.xvfb.keydown("Left")
            try:
                held = recording.wait_frame(lambda tick, mask: mask & LEFT, 10,
                                            "a frame steered with Left", start)
            finally:
                self.xvfb.keyup("Left")
            released = recording.wait_frame(lambda tick, mask: not mask & LEFT, 10,
                                            "a frame with Left no longer held", held + 1)
            # Two frames on, the last steered frame is surely on the screen.
            recording.wait_frame(lambda tick, mask: True, 10, "two frames after the release",
                                 released + 2)
            first = self.ship(game)
            looked = recording.poll()[-1][0]  # the game's clock at the look, or later
            later = recording.wait_frame(lambda tick, mask: tick >= looked + STILL_MS, 20,
                                         "%d ms of the game's time after the look" % STILL_MS,
                                         released)
            second = self.ship(game)
            held_ms = recording.frames[released][0] - recording.frames[held][0]
            tries.append("left %s after Left was held for %d ms of the game's time"
                         % (first[1][0] if first[1] else "nothing", held_ms))
            self.assertEqual(first[0], SHIP * SHIP, "the whole ship in the window: %r" % tries)
            self.assertLess(first[1][0], right_edge[0], "the ship did not move: %r" % tries)
            steered = [mask for _, mask in recording.frames[released:later + 1] if mask & LEFT]
            self.assertEqual(steered, [], "frames steered left after the release")
            self.assertEqual(second, first, "the ship moved after the release, over %d ms of the "
                             "game's time (%s)" % (recording.frames[later][0] - looked, tries))
            if first[1][0] > 0:
                break
        else:
            self.fail("the ship went on to the left edge on every try: %s" % "; ".join(tries))
        self.quit(game)


class OtherInputTest(GameTestCase):
    def test_other_keys_and_the_mouse_do_not_steer(self):
        game = self.play(self.small_game())
        self.wait_ship_at(game, box_at(*START))
        keys = ["space", "a", "Return", "Tab", "BackSpace", "Shift_L", "Control_L", "F1"]
        self.xvfb.keydown(*keys)
        try:
            self.xvfb.xdotool("mousemove", "100", "100", "mousemove", "700", "300",
                              "click", "1", "click", "3")
            hold_for(0.5, lambda: self.assertEqual(self.ship(game),
                                                   (SHIP * SHIP, box_at(*START))))
        finally:
            self.xvfb.keyup(*keys)
        self.assertTrue(game.alive())
        # The same window still takes the arrows.
        self.xvfb.keydown("Right")
        wait_until(lambda: self.ship(game)[1][0] > START[0], 10, "the ship moving right")
        self.xvfb.keyup("Right")
        self.quit(game)


class CollisionTest(GameTestCase):
    def collision_game(self, enemy_alpha, enemy_rows=40):
        """An 800-wide green ship, so the enemy's random column cannot miss it,
        and a red enemy out at once, `enemy_rows` tall. Explosions: yellow
        ship, cyan enemy, two frames of 2.5 s each (long enough for a busy
        machine's looks to see each one), and nothing after them."""
        data = self.data()
        ship = data.sprite("ship.png", SCREEN_W, SHIP, GREEN)
        boom = data.sprite("boom.png", SCREEN_W, SHIP, YELLOW)
        data.player([(ship, 2, 100), (boom, 5, BOOM_MS), (boom, 5, BOOM_MS)])
        enemy = data.sprite("npc.png", 40, enemy_rows, RED, enemy_alpha)
        enemy_boom = data.sprite("npc_boom.png", 40, 40, CYAN)
        npc = data.enemy("npc.txt", [(enemy, 2, 100), (enemy_boom, 5, BOOM_MS),
                                     (enemy_boom, 5, BOOM_MS)])
        data.stage(data.background(3000), [(npc, 0)])
        return data

    def test_ship_and_enemy_explode_in_place_then_vanish(self):
        game = self.play(self.collision_game(255))
        game.wait_line(RELEASE)
        game.wait_line(COLLISION, timeout=15)

        enemy_boxes = []
        seen_ship_explode = []

        def all_gone():
            ship, ship_boom, enemy, enemy_boom = game.find(8, GREEN, YELLOW, RED, CYAN)
            if ship_boom[0]:
                seen_ship_explode.append(ship_boom[1])
            if enemy_boom[0]:
                enemy_boxes.append(enemy_boom[1])
            return not (ship[0] or ship_boom[0] or enemy[0] or enemy_boom[0])

        wait_until(all_gone, 30, "ship and enemy to vanish")
        self.assertTrue(seen_ship_explode, "the ship's explosion was never shown")
        self.assertEqual(set(seen_ship_explode), {(0, SCREEN_H - SHIP, SCREEN_W - 1, SCREEN_H - 1)})
        self.assertGreaterEqual(len(enemy_boxes), 2, "the enemy's explosion was hardly shown")
        self.assertEqual(len(set(enemy_boxes)), 1, "the exploding enemy moved: %s" % enemy_boxes)
        self.assertGreaterEqual(enemy_boxes[0][3], SCREEN_H - SHIP, "exploded above the ship")

        # The scroll has stopped for good: the picture no longer changes.
        still = game.shot()
        hold_for(0.5, lambda: self.assertTrue(game.shot() == still, "the picture changed"))
        self.quit(game)

    def test_enemy_without_fully_opaque_pixels_passes_through(self):
        # Four windows tall, the enemy is in view for eight seconds: the
        # test's first look finds it however late it comes.
        game = self.play(self.collision_game(254, enemy_rows=4 * SCREEN_H))
        game.wait_line(RELEASE)
        wait_until(lambda: game.box(RED), 10, "the enemy in the window")
        # It can leave only through the ship, which spans the bottom rows.
        wait_until(lambda: game.box(RED) is None, 20, "the enemy to fall out of the window")
        self.assertEqual(game.find(8, GREEN)[0], (SCREEN_W * SHIP, (0, SCREEN_H - SHIP,
                                                                    SCREEN_W - 1, SCREEN_H - 1)))
        self.assertNotIn(COLLISION, game.lines())
        self.quit(game)


class StageEndTest(GameTestCase):
    def fly_out(self):
        """One stage end, recorded: Down held from the start, Right pressed
        once the game's clock has passed the stage's end. Returns what the
        looks saw, as (the game's clock before the look, the index of the
        first frame recorded after it, pixel count, box), with the recording
        and the clock at the stage's end."""
        # 150 rows above the first window: the stage ends 3 s in.
        data = self.small_game(rows=SCREEN_H + STAGE_ROWS)
        recording = Recording(data.path("run.replay"))
        game = self.game(data.root, args=("--record", recording.path))
        game.wait_line("UI:: inicializacao ok")
        game.open_window()
        # No look waits for the ship at the start: on a busy machine the
        # stage may be over, and the ship gone, before the first look.
        looks = []
        self.xvfb.keydown("Down")
        try:
            recording.wait_frame(lambda tick, mask: recording.begin is not None, 10,
                                 "the stage's first frame")
            # The frame after the one that ends the stage takes no key: Right
            # is pressed once that frame is written, so it reaches a later one.
            ended = wait_until(lambda: stage_end(recording.poll(), STAGE_ROWS), 20,
                               lambda: "the frame whose scroll ends the stage (frames "
                               "recorded: %d, the last %r)" % (len(recording.frames),
                                                               recording.frames[-3:]),
                               interval=0.002)[0]
            self.xvfb.keydown("Right")

            def gone():
                before = recording.poll()[-1][0]
                count, box = self.ship(game)
                looks.append((before, len(recording.poll()), count, box))
                return count == 0

            wait_until(gone, 20, lambda: "the ship to leave the window (seen %r)"
                       % [look[2:] for look in looks[-5:]])
            # Gone for good: it stays out over the game's time that follows.
            recording.wait_frame(lambda tick, mask: tick >= looks[-1][0] + STILL_MS, 20,
                                 "%d ms of the game's time after the ship left" % STILL_MS)
            self.assertEqual(self.ship(game)[0], 0, "the ship came back")
        finally:
            self.xvfb.keyup("Right", "Down")
        self.quit(game)
        return looks, recording, ended

    def test_ship_flies_off_and_the_keys_no_longer_steer(self):
        # The ship climbs out in under a second of the game's time: a busy
        # machine's looks may miss the climb. The recorded clock tells a miss
        # (the looks too far apart) from a ship that did not climb (gone
        # sooner than it could have climbed out); a miss is tried again.
        tries = []
        for _ in range(5):
            looks, recording, ended = self.fly_out()
            seen = [look[3] for look in looks if look[2]]
            for box in seen:  # straight up: Right no longer steers
                self.assertEqual((box[0], box[2]), (START[0], START[0] + SHIP - 1), seen)
            climbing = [box[1] for box in seen]
            self.assertEqual(climbing, sorted(climbing, reverse=True), "the ship went down")
            if any(y < START[1] for y in climbing):
                return
            # The looks that saw it at the bottom (or the stage's end) and gone.
            at_bottom = max([ended] + [look[0] for look in looks if look[2]])
            after = recording.wait_frame(lambda tick, mask: True, 10, "a frame after the look",
                                         looks[-1][1])
            gone_by = recording.frames[after][0]
            self.assertGreaterEqual(
                gone_by - at_bottom, FLY_OUT_MS, "the ship was at the bottom and gone within %d "
                "ms of the game's time: too soon to have climbed out" % (gone_by - at_bottom))
            tries.append("at the bottom, then gone %d ms of the game's time later"
                         % (gone_by - at_bottom))
        self.fail("no look saw the ship climbing on any try: %s" % "; ".join(tries))


class QuitTest(GameTestCase):
    def test_escape_exits_0_after_drawing_its_frame(self):
        self.underlay()  # keeps the game's last picture once its window is gone
        game = self.play(self.small_game())
        self.wait_ship_at(game, box_at(*START))
        # Frozen, the game finds Right and Escape waiting together when it
        # goes on: the frame that sees Escape must still steer and be shown.
        os.kill(game.pid, signal.SIGSTOP)
        try:
            self.xvfb.keydown("Right")
            self.xvfb.key("Escape")
        finally:
            os.kill(game.pid, signal.SIGCONT)
        try:
            self.assertExitsCleanly(game)
        finally:
            self.xvfb.keyup("Right")
        count, box = self.xvfb.find("root", 8, hexcolor(MAGENTA))[0]
        self.assertEqual(count, SHIP * SHIP)
        x, y = box[0] - game.origin[0], box[1] - game.origin[1]
        self.assertEqual(y, START[1])
        self.assertGreater(x, START[0], "the last picture is from before Escape")

    def test_escape_released_without_its_press_exits_0(self):
        game = self.play(self.small_game())
        self.wait_ship_at(game, box_at(*START))
        # The press goes nowhere; back in focus, SDL counts Escape as held.
        self.xvfb.focus_none()
        self.xvfb.keydown("Escape")
        released = False
        try:
            game.focus()
            self.xvfb.keydown("Right")  # the game still runs and steers
            wait_until(lambda: self.ship(game)[1][0] > START[0], 10, "the ship moving right")
            self.xvfb.keyup("Right")
            self.assertTrue(game.alive())
            self.xvfb.keyup("Escape")
            released = True
        finally:
            if not released:
                self.xvfb.keyup("Escape")
        self.assertExitsCleanly(game)

    def test_close_button_is_ignored(self):
        game = self.play(self.small_game())
        self.wait_ship_at(game, box_at(*START))
        self.xvfb.helper("close", game.window)
        # Comes after the close request, so the game has handled that.
        self.xvfb.keydown("Right")
        try:
            self.wait_ship_at(game, box_at(SCREEN_W - SHIP, START[1]))
        finally:
            self.xvfb.keyup("Right")
        self.assertTrue(game.alive())
        self.quit(game)


if __name__ == "__main__":
    unittest.main()
