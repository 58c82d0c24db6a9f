"""The PNG writer, read back with a few lines of zlib: chunks in the order
decoders want them, checksums that hold, and rows that come back as given.

    python3 -m unittest discover -s tools -v      (from the repository root)
"""

import struct
import unittest
import zlib

import pngfile


def chunks(blob):
    """[(kind, body)] of a PNG, failing on a bad signature or checksum."""
    assert blob[:8] == pngfile.SIGNATURE
    out, at = [], 8
    while at < len(blob):
        length, = struct.unpack(">I", blob[at:at + 4])
        kind, body = blob[at + 4:at + 8], blob[at + 8:at + 8 + length]
        crc, = struct.unpack(">I", blob[at + 8 + length:at + 12 + length])
        assert crc == zlib.crc32(kind + body) & 0xFFFFFFFF, kind
        out.append((kind, body))
        at += 12 + length
    return out


def rows_of(idat, height, stride):
    """The scanlines, filters undone (only None and Up are expected)."""
    raw = zlib.decompress(idat)
    assert len(raw) == height * (stride + 1)
    rows, prev = [], bytes(stride)
    for y in range(height):
        kind, line = raw[y * (stride + 1)], raw[y * (stride + 1) + 1:(y + 1) * (stride + 1)]
        assert kind in (0, 2), kind
        row = line if kind == 0 else bytes((a + b) & 0xFF for a, b in zip(line, prev))
        rows.append(row)
        prev = row
    return rows


class EncodeTest(unittest.TestCase):
    def test_rows_come_back_as_given(self):
        # Rows that wrap past 255 going down, so the Up filter's subtraction
        # has to wrap as well.
        cases = [
            # name, width, height, colour type, depth, up filter
            ("RGBA, unfiltered", 5, 4, pngfile.RGBA, 8, False),
            ("RGBA, Up", 5, 4, pngfile.RGBA, 8, True),
            ("RGB, Up", 3, 6, pngfile.RGB, 8, True),
            ("grey, 1 bit, 13 wide", 13, 3, pngfile.GREY, 1, False),
            ("grey, 16 bits", 2, 2, pngfile.GREY, 16, True),
        ]
        for name, width, height, color_type, depth, up in cases:
            with self.subTest(name):
                stride = pngfile.row_bytes(width, color_type, depth)
                data = bytes((x * 37 + y * 200) & 0xFF for y in range(height) for x in range(stride))
                found = chunks(pngfile.encode(width, height, data, color_type, depth, up_filter=up))
                self.assertEqual([kind for kind, _ in found], [b"IHDR", b"IDAT", b"IEND"])
                self.assertEqual(found[0][1], struct.pack(">IIBBBBB", width, height, depth,
                                                          color_type, 0, 0, 0))
                self.assertEqual(b"".join(rows_of(found[1][1], height, stride)), data)

    def test_palette_and_transparency_come_before_the_pixels(self):
        blob = pngfile.encode(2, 1, b"\x00\x01", pngfile.PALETTE, palette=b"\xff\0\0\0\xff\0",
                              trns=b"\x00")
        self.assertEqual(chunks(blob)[1:3], [(b"PLTE", b"\xff\0\0\0\xff\0"), (b"tRNS", b"\x00")])
        self.assertEqual(pngfile.read_header(blob), (2, 1, 8, pngfile.PALETTE))

    def test_an_idat_of_our_own_goes_in_as_it_is(self):
        # A fuzz seed may promise far more pixels than its IDAT holds.
        blob = pngfile.encode(16383, 30000, None, idat=b"not zlib")
        self.assertEqual(chunks(blob)[1], (b"IDAT", b"not zlib"))

    def test_compression_level_is_zlibs(self):
        data = bytes(range(256)) * 64
        blob = pngfile.encode(256, 64, data, pngfile.GREY, level=0)
        self.assertEqual(chunks(blob)[1][1], zlib.compress(b"".join(b"\0" + data[y * 256:(y + 1) * 256]
                                                                   for y in range(64)), 0))


if __name__ == "__main__":
    unittest.main()
