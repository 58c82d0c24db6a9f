"""The one PNG writer of our Python tools and tests: the asset generator, the
end-to-end tests' images, the image-format test files and the fuzz seeds.

Standard library only. Scripts outside tools/ import it by putting the
tools/ folder on their path relative to their own file:

    sys.path.insert(0, os.path.join(HERE, "..", "..", "tools"))
    import pngfile

encode() writes any colour type and bit depth PNG allows, with an optional
palette and transparency chunk; it checks nothing, so a fuzz seed can be as
wrong as it likes (a palette index past the end, an IDAT of our own making).
"""

import struct
import zlib

SIGNATURE = b"\x89PNG\r\n\x1a\n"

# Colour types, and the samples a pixel of each has.
GREY, RGB, PALETTE, GREY_ALPHA, RGBA = 0, 2, 3, 4, 6
CHANNELS = {GREY: 1, RGB: 3, PALETTE: 1, GREY_ALPHA: 2, RGBA: 4}


def chunk(kind, body):
    """One chunk: length, kind, body and the CRC of kind + body."""
    out = struct.pack(">I", len(body)) + kind + body
    return out + struct.pack(">I", zlib.crc32(kind + body) & 0xFFFFFFFF)


def row_bytes(width, color_type, depth=8):
    """Bytes in one packed scanline, without its filter byte."""
    return (width * CHANNELS[color_type] * depth + 7) // 8


def encode(width, height, data, color_type=RGBA, depth=8, palette=None, trns=None,
           level=9, up_filter=False, idat=None):
    """The bytes of a PNG file.

    data: the packed scanlines one after the other, without filter bytes.
    Every row is stored unfiltered, or with `up_filter` every row but the
    first uses the "Up" filter (the row minus the one above it), which
    suits pictures that change slowly from one row to the next. `level` is
    zlib's compression level. palette and trns, when given, are the bodies
    of the PLTE and tRNS chunks. idat, when given, is the IDAT chunk's body
    as it is, and data is then ignored."""
    if idat is None:
        stride = row_bytes(width, color_type, depth)
        raw = bytearray()
        prev = None
        for y in range(height):
            row = data[y * stride:(y + 1) * stride]
            if prev is None or not up_filter:
                raw.append(0)
                raw += row
            else:
                raw.append(2)
                raw += bytes((a - b) & 0xFF for a, b in zip(row, prev))
            prev = row
        idat = zlib.compress(bytes(raw), level)
    out = SIGNATURE + chunk(b"IHDR", struct.pack(">IIBBBBB", width, height, depth, color_type, 0, 0, 0))
    if palette is not None:
        out += chunk(b"PLTE", palette)
    if trns is not None:
        out += chunk(b"tRNS", trns)
    return out + chunk(b"IDAT", idat) + chunk(b"IEND", b"")


def read_header(blob):
    """(width, height, bit depth, colour type) from the IHDR of a PNG that
    starts with it, as every PNG must."""
    return struct.unpack(">IIBB", blob[16:26])
