"""Images in the kinds a modder saves them, in the real game: a background in
a 24-bit BMP and in a baseline JPEG, frames in a 32-bit BMP with alpha, in a
GIF with a transparent colour and in a 32-bit TGA with alpha bits.

Every check here reads whole screenshots: each window pixel must be the
background's pixel at the scroll position the picture shows, or the colour of
the sprite pixel drawn over it. A frame's transparent pixels are pure blue in
the file, a colour neither the backgrounds nor the sprites have, so one drawn
by mistake shows.
"""

import os
import signal
import struct
import subprocess
import unittest

from harness import (SCREEN_H, SCREEN_W, E2ETestCase, Recording, background_color, wait_until,
                     write_png)

GREEN = (0, 255, 0)
RED = (255, 0, 0)
MAGENTA = (255, 0, 255)
BLUE = (0, 0, 255)
CLEAR = BLUE + (0,)  # what a transparent pixel holds in the files

RELEASE = r"Control:: enemy on screen, time: (\d+)"
COLLISION = "Control:: NPC/PC collision"
TOL = 8  # SDL's blitter may draw an opaque pixel a level or two off


# ---------------------------------------------------------------- writers --


def write_bmp24(path, width, rows):
    """A plain 24-bit BMP (no palette, no compression, rows bottom-up) from
    rows of packed RGB bytes, top row first."""
    padding = bytes(((3 * width + 3) & ~3) - 3 * width)
    lines = []
    for row in reversed(rows):
        bgr = bytearray(row)
        bgr[0::3], bgr[2::3] = row[2::3], row[0::3]
        lines.append(bytes(bgr) + padding)
    body = b"".join(lines)
    info = struct.pack("<IiiHHIIiiII", 40, width, len(rows), 1, 24, 0, len(body), 2835, 2835, 0, 0)
    header = struct.pack("<2sIHHI", b"BM", 14 + len(info) + len(body), 0, 0, 14 + len(info))
    with open(path, "wb") as f:
        f.write(header + info + body)


def write_tga32(path, width, rows):
    """A 32-bit true-colour TGA whose header gives it 8 alpha bits, rows
    bottom-up as most painting programs save it, from rows of packed RGBA
    bytes, top row first."""
    header = struct.pack("<BBBHHBHHHHBB", 0, 0, 2, 0, 0, 0, 0, 0, width, len(rows), 32, 0x08)
    lines = []
    for row in reversed(rows):
        bgra = bytearray(row)
        bgra[0::4], bgra[2::4] = row[2::4], row[0::4]
        lines.append(bytes(bgra))
    body = b"".join(lines)
    with open(path, "wb") as f:
        f.write(header + body)


def convert(*args):
    subprocess.run(["convert"] + list(args), check=True, stdin=subprocess.DEVNULL,
                   stdout=subprocess.DEVNULL, timeout=60)


def decoded_rgb(path, width, height):
    """The file's pixels as ImageMagick decodes them: rows of packed RGB."""
    raw = subprocess.run(["convert", path, "-depth", "8", "rgb:-"], check=True,
                         stdin=subprocess.DEVNULL, stdout=subprocess.PIPE, timeout=60).stdout
    assert len(raw) == 3 * width * height, "%s: %d bytes decoded" % (path, len(raw))
    return [raw[3 * width * y:3 * width * (y + 1)] for y in range(height)]


# ----------------------------------------------------------- screenshots --


def ppm_rows(data):
    """Rows of packed RGB bytes of a binary PPM that the helper wrote."""
    fields = data.split(maxsplit=4)
    assert fields[0] == b"P6" and fields[3] == b"255", fields[:4]
    w, h = int(fields[1]), int(fields[2])
    pixels = fields[4]
    return [pixels[3 * w * y:3 * w * (y + 1)] for y in range(h)]


def pixel(rows, x, y):
    return tuple(rows[y][3 * x:3 * x + 3])


def first_difference(got, want, tol):
    """The first column where a channel of `got` is more than `tol` from
    `want` (rows of packed RGB), or None."""
    if got == want:
        return None
    for i, (a, b) in enumerate(zip(got, want)):
        if abs(a - b) > tol:
            return i // 3
    return None


class Sprite:
    """A frame placed in the window: `spans(row)` gives the frame's solid
    column ranges [start, end) in that frame row, all drawn in `colour`."""

    def __init__(self, left, top, height, spans, colour):
        self.left, self.top, self.height = left, top, height
        self.spans, self.colour = spans, colour


def expected_picture(background_row, sprites):
    """What the window must show: `background_row(y)` gives the background
    under window row y; `sprites` are drawn over it in their order."""
    rows = []
    for y in range(SCREEN_H):
        row = bytearray(background_row(y))
        for s in sprites:
            if not s.top <= y < s.top + s.height:
                continue
            for start, end in s.spans(y - s.top):
                x0, x1 = max(0, s.left + start), min(SCREEN_W, s.left + end)
                if x0 < x1:
                    row[3 * x0:3 * x1] = bytes(s.colour) * (x1 - x0)
        rows.append(bytes(row))
    return rows


def picture_difference(got, want, tol=TOL):
    """None when the screenshot `got` shows `want`; else where it does not."""
    for y, (g, w) in enumerate(zip(got, want)):
        x = first_difference(g, w, tol)
        if x is not None:
            return "pixel (%d, %d) is %s, not %s" % (x, y, pixel(got, x, y), pixel(want, x, y))
    return None


def ship_sprite(colour, width, height):
    """The player's ship as the game places it: centred on the bottom edge."""
    return Sprite(SCREEN_W // 2 - width // 2, SCREEN_H - height, height,
                  lambda row: [(0, width)], colour)


# ----------------------------------------------------------- backgrounds --

BG_ROWS = 1200  # 12 s of scrolling


BLUE_RAMP = bytes(64 + x * 96 // SCREEN_W for x in range(SCREEN_W))


def bmp_background_row(row):
    """The BMP background: red counts rows, green counts 97-row bands and
    blue grows from left to right, so a picture upside down, mirrored,
    shifted or with its channels swapped shows."""
    line = bytearray(3 * SCREEN_W)
    line[0::3] = bytes([64 + row % 97]) * SCREEN_W
    line[1::3] = bytes([64 + (row // 97) % 97]) * SCREEN_W
    line[2::3] = BLUE_RAMP
    return bytes(line)


class BackgroundFormatsTest(E2ETestCase):
    def play_background(self, write_background):
        """The game over the background that `write_background(data)` writes
        (it returns the background's name and its rows as decoded), with a
        40x40 magenta ship and no enemy. Returns the game and the rows."""
        data = self.data()
        ship = data.sprite("ship.png", 40, 40, MAGENTA)
        data.player([(ship, 2, 100)])
        name, rows = write_background(data)
        self.assertEqual(len(rows), BG_ROWS)
        data.stage(name, [])
        game = self.game(data.root)
        game.wait_line("UI:: inicializacao ok")
        game.open_window()
        return game, rows

    def scroll_position(self, shot, rows):
        """The background row at the window's top row, judged from window row
        100 (the ship never reaches it): the closest match over every place
        the window can be."""
        probe = 100
        columns = range(0, 3 * SCREEN_W, 3 * 13 + 1)  # a spread of channels
        got = shot[probe]

        def distance(top):
            want = rows[top + probe]
            return sum(abs(got[i] - want[i]) for i in columns)

        return min(range(BG_ROWS - SCREEN_H + 1), key=distance)

    def assert_shows_scrolling(self, game, rows, tol):
        """Waits for a picture that is the background (under the ship) at
        some scroll position, then for one further up the background."""
        ship = ship_sprite(MAGENTA, 40, 40)
        last = ["no picture yet"]

        def showing(above=BG_ROWS):
            shot = ppm_rows(game.shot())
            top = self.scroll_position(shot, rows)
            want = expected_picture(lambda y: rows[top + y], [ship])
            last[0] = picture_difference(shot, want, tol)
            if last[0] is None and top < above:
                return top + 1  # true even at the very top
            return None

        first = wait_until(showing, 15, lambda: "the background: " + last[0]) - 1
        self.assertGreater(first, 0, "the stage ended before the first picture")
        wait_until(lambda: showing(first), 10,
                   lambda: "the background scrolled above row %d: %s" % (first, last[0]))
        self.xvfb.key("Escape")
        self.assertExitsCleanly(game)
        self.assertEqual(game.stderr(), "")

    def test_24_bit_bmp_background_is_shown_and_scrolls(self):
        def write(data):
            rows = [bmp_background_row(r) for r in range(BG_ROWS)]
            write_bmp24(data.path("data/bg.bmp"), SCREEN_W, rows)
            return "data/bg.bmp", rows

        game, rows = self.play_background(write)
        self.assert_shows_scrolling(game, rows, tol=2)

    def test_baseline_jpeg_background_is_shown_as_decoded_and_scrolls(self):
        # Compared with ImageMagick's decoding of the same file (the same
        # libjpeg): the JPEG's own pixels are up to 26 levels off the PNG it
        # was made from, where the red ramp starts again.
        def write(data):
            source = data.path("bg-source.png")
            write_png(source, SCREEN_W, [bmp_background_row(r) for r in range(BG_ROWS)],
                      alpha=False)
            jpeg = data.path("data/bg.jpg")
            convert(source, "-quality", "85", "-sampling-factor", "2x2", "-interlace", "none",
                    "JPEG:" + jpeg)
            with open(jpeg, "rb") as f:
                self.assertIn(b"\xff\xc0", f.read(), "not a baseline JPEG")  # SOF0
            return "data/bg.jpg", decoded_rgb(jpeg, SCREEN_W, BG_ROWS)

        game, rows = self.play_background(write)
        self.assert_shows_scrolling(game, rows, tol=3)


# ---------------------------------------------------------------- frames --

# An 800x400 ship, so the enemy's random column (200 to 599) is always over
# it and it takes the enemy a second to fall past: its top 120 rows are
# transparent, below them it is solid green at the sides (columns 0-199 and
# 640-799) and, in the "solid" ship, in the middle too. The 800x40 enemy is
# solid red in its first 40 columns only; the rest of it, transparent, covers
# the ship's right side as it falls.
SHIP_W, SHIP_H, SHIP_CLEAR_TOP = 800, 400, 120
SHIP_TOP = SCREEN_H - SHIP_H
NPC_W, NPC_H, NPC_SOLID = 800, 40, 40
NPC_FALL_PER_MS = 0.3  # how fast an enemy falls once out


def ship_spans(middle):
    def spans(row):
        if row < SHIP_CLEAR_TOP:
            return []
        return [(0, SHIP_W)] if middle else [(0, 200), (640, SHIP_W)]
    return spans


def npc_spans(row):
    return [(0, NPC_SOLID)]


def rgba_rows(width, height, spans, colour):
    """Rows of packed RGBA: `colour` where `spans` says solid, else CLEAR."""
    rows = []
    for y in range(height):
        row = bytearray(bytes(CLEAR) * width)
        for start, end in spans(y):
            row[4 * start:4 * end] = bytes(colour + (255,)) * (end - start)
        rows.append(bytes(row))
    return rows


def make_bmp(data, name, width, rows):
    source = data.path(name + ".png")
    write_png(source, width, rows, alpha=True)
    convert(source, "BMP:" + data.path(name))
    with open(data.path(name), "rb") as f:
        head = f.read(70)
    bits, = struct.unpack_from("<H", head, 28)
    alpha_mask, = struct.unpack_from("<I", head, 66)
    assert (bits, alpha_mask) == (32, 0xFF000000), "not a 32-bit BMP with alpha: %r" % head


def make_gif(data, name, width, rows):
    source = data.path(name + ".png")
    write_png(source, width, rows, alpha=True)
    convert(source, "-transparent-color", "#0000ff", "GIF:" + data.path(name))
    with open(data.path(name), "rb") as f:
        gif = f.read()
    control = gif.find(b"\x21\xf9\x04")
    assert control > 0 and gif[control + 3] & 1, "the GIF has no transparent colour"


def make_tga(data, name, width, rows):
    write_tga32(data.path(name), width, rows)


FRAME_FORMATS = [  # what the frames are saved as, their extension, the writer
    ("32-bit BMP with alpha", ".bmp", make_bmp),
    ("GIF with a transparent colour", ".gif", make_gif),
    ("32-bit TGA with alpha bits", ".tga", make_tga),
]


def is_red(p):
    return p[0] >= 255 - TOL and p[1] <= TOL and p[2] <= TOL


def find_enemy(shot):
    """The box (x0, y0, x1, y1) of the enemy's red in a screenshot, or None.
    Red lies only where the enemy falls (columns 200 to 638)."""
    for y in range(0, SCREEN_H, 4):
        for x in range(200, 640, 4):
            if is_red(pixel(shot, x, y)):
                x0, x1, y0, y1 = x, x, y, y
                while x0 > 0 and is_red(pixel(shot, x0 - 1, y)):
                    x0 -= 1
                while x1 < SCREEN_W - 1 and is_red(pixel(shot, x1 + 1, y)):
                    x1 += 1
                while y0 > 0 and is_red(pixel(shot, x, y0 - 1)):
                    y0 -= 1
                while y1 < SCREEN_H - 1 and is_red(pixel(shot, x, y1 + 1)):
                    y1 += 1
                return x0, y0, x1, y1
    return None


class SpriteFormatsTest(E2ETestCase):
    def frames_game(self, ext, make, middle, record=None):
        """Ship and enemy frames in one format; each explodes into its own
        frame, shown for a minute, so both stay where they met. With
        `record`, a Recording of the run."""
        data = self.data()
        ship = "data/ship" + ext
        make(data, ship, SHIP_W, rgba_rows(SHIP_W, SHIP_H, ship_spans(middle), GREEN))
        npc = "data/npc" + ext
        make(data, npc, NPC_W, rgba_rows(NPC_W, NPC_H, npc_spans, RED))
        data.player([(ship, 2, 100), (ship, 5, 60000)])
        enemy = data.enemy("npc.txt", [(npc, 2, 100), (npc, 5, 60000)])
        data.stage(data.background(1200), [(enemy, 0)])
        args = ()
        if record is not None:
            record.append(Recording(data.path("run.replay")))
            args = ("--record", record[-1].path)
        game = self.game(data.root, args=args)
        game.wait_line("UI:: inicializacao ok")
        game.open_window()
        return game

    def picture_difference(self, shot, middle, enemy_box):
        """None when `shot` is the scrolled background with the ship and, at
        `enemy_box` (its red, or None), the enemy drawn over it."""
        # Pixel (10, 10) of the window only ever shows the background, whose
        # colour tells its row (see harness.background_color).
        r, g, b = pixel(shot, 10, 10)
        if b != 128 or not 64 <= r < 161 or not 64 <= g < 161:
            return "pixel (10, 10) is %s, no background row" % ((r, g, b),)
        top = (g - 64) * 97 + (r - 64) - 10
        sprites = [Sprite(0, SHIP_TOP, SHIP_H, ship_spans(middle), GREEN)]
        if enemy_box is not None:
            x0, y0, x1, y1 = enemy_box
            enemy_top = y1 - (NPC_H - 1) if y0 == 0 else y0
            sprites.append(Sprite(x0, enemy_top, NPC_H, npc_spans, RED))
        want = expected_picture(lambda y: bytes(background_color(top + y)) * SCREEN_W, sprites)
        return picture_difference(shot, want)

    def test_frames_touching_only_through_transparent_pixels_pass_each_other(self):
        solid_top = SHIP_TOP + SHIP_CLEAR_TOP
        for name, ext, make in FRAME_FORMATS:
            with self.subTest(name):
                # The enemy crosses the ship's solid rows in about a second of
                # the game's time: a busy machine's looks may miss it. The
                # recorded clock tells a miss (looks too far apart) from an
                # enemy gone sooner than it could have fallen out; a miss is
                # tried again on a new game.
                tries = []
                for _ in range(5):
                    if self.pass_each_other(ext, make, solid_top, tries):
                        break
                else:
                    self.fail("no look saw the enemy over the ship's solid rows: %s"
                              % "; ".join(tries))

    def pass_each_other(self, ext, make, solid_top, tries):
        """One game: True once a look saw the enemy over the ship's solid
        rows (and the picture was checked), False for a miss."""
        record = []
        game = self.frames_game(ext, make, middle=False, record=record)
        recording = record[0]
        game.wait_line(RELEASE)

        # Held still and looked at until the enemy's red is over the ship's
        # solid rows and its clear part over the ship's green side (each look
        # lets it fall a little further), or until it has left the window.
        seen = []  # (the game's clock before the look, frames recorded after, box)

        def over_the_ship_or_gone():
            self.assertNotIn(COLLISION, game.lines())
            before = recording.poll()[-1][0] if recording.poll() else None
            os.kill(game.pid, signal.SIGSTOP)
            try:
                shot = ppm_rows(game.shot())
            finally:
                os.kill(game.pid, signal.SIGCONT)
            box = find_enemy(shot)
            seen.append((before, len(recording.poll()), box))
            if box is not None and box[3] >= solid_top:
                return ("over", shot, box)
            came = any(look[2] for look in seen)
            if box is None and not came and seen[0][0] is not None:
                # Never seen: gone unseen once the game's clock has run
                # longer than a whole fall since the first look.
                if seen[-1][1] > 0 and recording.poll()[seen[-1][1] - 1][0] - seen[0][0] > \
                        (SCREEN_H + NPC_H) / NPC_FALL_PER_MS:
                    return ("unseen", None, None)
            return box is None and came and ("gone", None, None)

        what, shot, box = wait_until(over_the_ship_or_gone, 20, lambda: "the enemy over the "
                                     "ship or gone (seen at %s)" % [look[2] for look in seen])
        if what == "over":
            self.assertIsNone(self.picture_difference(shot, False, box), box)
            # It can leave the window only through the ship's rows.
            wait_until(lambda: game.find(TOL, RED)[0][0] == 0, 10,
                       "the enemy to fall out of the window")
        self.assertNotIn(COLLISION, game.lines())
        self.xvfb.key("Escape")
        self.assertExitsCleanly(game)
        if what == "over":
            return True
        if what == "unseen":
            tries.append("no look saw it in %d ms of the game's time"
                         % (recording.poll()[seen[-1][1] - 1][0] - seen[0][0]))
            return False
        # A miss: the last look with the enemy, and the first without.
        last = max(i for i, look in enumerate(seen) if look[2])
        before, _, (_, _, _, bottom) = seen[last]
        frames = recording.poll()
        after = seen[-1][1]
        self.assertLess(after, len(frames), "no frame recorded after the last look")
        gone_within = frames[after][0] - before
        # The red leaves once its top row passes the window's bottom.
        fall_ms = (SCREEN_H - (bottom - NPC_H + 1)) / NPC_FALL_PER_MS
        self.assertGreaterEqual(gone_within, 0.7 * fall_ms,
                                "the enemy, its bottom seen at row %d, was gone within %d ms "
                                "of the game's time: too soon to have fallen out (seen at %s)"
                                % (bottom, gone_within, [look[2] for look in seen]))
        tries.append("its bottom at row %d, then gone %d ms of the game's time later"
                     % (bottom, gone_within))
        return False

    def test_frames_touching_through_solid_pixels_collide(self):
        for name, ext, make in FRAME_FORMATS:
            with self.subTest(name):
                game = self.frames_game(ext, make, middle=True)
                game.wait_line(RELEASE)
                game.wait_line(COLLISION, timeout=15)
                # The stage and the enemy stop: wait for the picture to settle.
                previous = [None]

                def settled():
                    shot = ppm_rows(game.shot())
                    same, previous[0] = shot == previous[0], shot
                    return same

                wait_until(settled, 10, "the picture to stop changing")
                shot = previous[0]
                box = find_enemy(shot)
                self.assertIsNotNone(box, "the halted enemy is not in the window")
                # Through the ship's clear top rows it went on falling: it
                # stopped only once its red reached the green.
                self.assertGreaterEqual(box[3], SHIP_TOP + SHIP_CLEAR_TOP, box)
                self.assertEqual(box[2] - box[0] + 1, NPC_SOLID, box)
                self.assertIsNone(self.picture_difference(shot, True, box))
                self.xvfb.key("Escape")
                self.assertExitsCleanly(game)


if __name__ == "__main__":
    unittest.main()
