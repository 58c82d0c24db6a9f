"""The background's palette: exact for a picture of few colours, close for
one of many, the same bytes every run; and the PNG it makes reads back.

    python3 -m unittest discover -s tools -v      (from the repository root)
"""

import random
import struct
import unittest
import zlib

import pngfile

from . import palette
from .writer import encode_palette_png


def colours_of(pal, indices):
    table = [tuple(pal[i:i + 3]) for i in range(0, len(pal), 3)]
    return [table[i] for i in indices]


def pixels_of(rgb):
    return [tuple(rgb[i:i + 3]) for i in range(0, len(rgb), 3)]


def noisy(count, seed):
    """`count` pixels of a shaded green ramp with a little noise, as terrain
    is: far more than 256 colours, most of them close to others."""
    rnd = random.Random(seed)
    out = bytearray()
    for i in range(count):
        t = i / count
        out += bytes(max(0, min(255, int(v + rnd.uniform(-6, 6))))
                     for v in (40 + 60 * t, 90 + 120 * t, 30 + 40 * t))
    return bytes(out)


class QuantizeTest(unittest.TestCase):
    def test_a_picture_of_few_colours_is_kept_exactly(self):
        cases = [
            # name, pixels
            ("one colour", bytes([10, 20, 30]) * 50),
            ("256 colours, the most a palette holds",
             bytes(b for i in range(256) for b in (i, 255 - i, (i * 7) & 0xFF)) * 2),
            ("black and white beside near greys", bytes([0, 0, 0, 255, 255, 255, 1, 1, 1,
                                                         254, 254, 254])),
        ]
        for name, rgb in cases:
            with self.subTest(name):
                pal, indices = palette.quantize(rgb)
                self.assertLessEqual(len(pal), 3 * 256)
                self.assertEqual(colours_of(pal, indices), pixels_of(rgb))

    def test_many_colours_come_out_as_256_near_ones(self):
        rgb = noisy(20000, seed=3)
        self.assertGreater(len(palette.histogram(rgb)), 256)
        pal, indices = palette.quantize(rgb)
        self.assertEqual(len(pal), 3 * 256)
        self.assertEqual(len(indices), 20000)
        worst = max(max(abs(a - b) for a, b in zip(p, q))
                    for p, q in zip(colours_of(pal, indices), pixels_of(rgb)))
        self.assertLessEqual(worst, 12)

    def test_each_pixel_takes_the_nearest_palette_colour(self):
        # Nearest as the eye sees it: levels lifted by a square root.
        rgb = noisy(3000, seed=5)
        pal, indices = palette.quantize(rgb)
        lift = lambda colour: [255 * (v / 255) ** 0.5 for v in colour]  # noqa: E731
        table = [lift(pal[i:i + 3]) for i in range(0, len(pal), 3)]
        for p, i in list(zip(pixels_of(rgb), indices))[::7]:
            d = [sum((a - b) ** 2 for a, b in zip(lift(p), c)) for c in table]
            self.assertAlmostEqual(d[i], min(d), places=6, msg=p)

    def test_dark_colours_get_finer_steps_than_bright_ones(self):
        # The same spread of levels, once dark and once bright: the dark
        # half of the picture keeps more colours of its own.
        rnd = random.Random(7)
        rgb = bytearray()
        for base in (12, 200):
            for _ in range(6000):
                rgb += bytes(base + rnd.randrange(40) for _ in range(3))
        pal, indices = palette.quantize(bytes(rgb))
        dark = len(set(indices[:6000]))
        bright = len(set(indices[6000:]))
        self.assertGreater(dark, 1.5 * bright, (dark, bright))

    def test_two_runs_give_the_same_bytes(self):
        rgb = noisy(5000, seed=9)
        self.assertEqual(palette.quantize(rgb), palette.quantize(rgb))


class PalettePngTest(unittest.TestCase):
    def test_the_png_holds_the_palette_and_the_indices(self):
        rgb = noisy(40 * 30, seed=11)
        blob = encode_palette_png(40, 30, rgb)
        self.assertEqual(pngfile.read_header(blob), (40, 30, 8, pngfile.PALETTE))
        found, at = {}, 8
        while at < len(blob):
            length, = struct.unpack(">I", blob[at:at + 4])
            found[blob[at + 4:at + 8]] = blob[at + 8:at + 8 + length]
            at += 12 + length
        raw = zlib.decompress(found[b"IDAT"])
        rows = [raw[y * 41:(y + 1) * 41] for y in range(30)]
        self.assertEqual({row[0] for row in rows}, {0})  # unfiltered
        indices = b"".join(row[1:] for row in rows)
        self.assertEqual((found[b"PLTE"], indices), palette.quantize(rgb))


if __name__ == "__main__":
    unittest.main()
