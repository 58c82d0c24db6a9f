#!/usr/bin/env python3
"""Writes one small image of every kind the game loads into a folder.

    python3 make_images.py DIR

All show the same 7x5 picture: a pattern of four colours, pixel (0, 0)
transparent where the kind can say so. ImageMagick's convert writes most
kinds; ILBM/PBM, XV and XCF, which it cannot write, come from the small
writers below. Prints one line per file: "<file name> <shape>", where shape
is "shaped" when the kind keeps the transparent pixel (an alpha channel or a
transparent colour), "whole" when every pixel is opaque and "clear" when none
is.
"""

import os
import struct
import subprocess
import sys
import zlib

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "tools"))

import pngfile  # noqa: E402  (tools/pngfile.py, the one PNG writer)

W, H = 7, 5
COLOURS = [(200, 40, 40), (40, 160, 60), (30, 60, 220), (240, 220, 30)]


def index_at(x, y):
    return (x + 2 * y) % len(COLOURS)


def rgba_at(x, y):
    r, g, b = COLOURS[index_at(x, y)]
    return (r, g, b, 0 if (x, y) == (0, 0) else 255)


def png_rgba():
    pixels = bytes(v for y in range(H) for x in range(W) for v in rgba_at(x, y))
    return pngfile.encode(W, H, pixels, pngfile.RGBA, level=zlib.Z_DEFAULT_COMPRESSION)


def byterun1(row):
    """ILBM's run-length coding, literal runs only but for long repeats."""
    out, i = bytearray(), 0
    while i < len(row):
        run = 1
        while i + run < len(row) and run < 128 and row[i + run] == row[i]:
            run += 1
        if run >= 3:
            out += bytes([257 - run, row[i]])
            i += run
            continue
        lit = row[i:i + 128]
        out += bytes([len(lit) - 1]) + lit
        i += len(lit)
    return bytes(out)


def iff(form, chunks):
    body = form
    for kind, data in chunks:
        body += kind + struct.pack(">I", len(data)) + data + (b"\0" if len(data) % 2 else b"")
    return b"FORM" + struct.pack(">I", len(body)) + body


def lbm(kind, compress):
    """An ILBM (planar) or PBM (chunky) picture with a 4-colour map."""
    planes = 8
    cmap = b"".join(bytes(c) for c in COLOURS)
    bmhd = struct.pack(">HHhhBBBBHBBhh", W, H, 0, 0, planes if kind == b"ILBM" else 8, 0,
                       1 if compress else 0, 0, 0, 10, 11, W, H)
    rows = []
    for y in range(H):
        indexes = [index_at(x, y) for x in range(W)]
        if kind == b"PBM ":
            row = bytes(indexes) + bytes(-W % 16)  # rows of whole 16-pixel words
            rows.append(byterun1(row) if compress else row)
            continue
        width_bytes = ((W + 15) // 16) * 2
        for p in range(planes):
            plane = bytearray(width_bytes)
            for x, i in enumerate(indexes):
                if i >> p & 1:
                    plane[x // 8] |= 0x80 >> (x % 8)
            rows.append(byterun1(bytes(plane)) if compress else bytes(plane))
    return iff(kind, [(b"BMHD", bmhd), (b"CMAP", cmap), (b"BODY", b"".join(rows))])


def tga(rle):
    """A 32-bit TGA whose header says it has 8 alpha bits, rows from the top."""
    header = struct.pack("<BBBHHBHHHHBB", 0, 0, 10 if rle else 2, 0, 0, 0, 0, 0, W, H, 32, 0x28)
    pixels = b""
    for y in range(H):
        row = [bytes((b, g, r, a)) for (r, g, b, a) in (rgba_at(x, y) for x in range(W))]
        if rle:
            # A raw packet for the corner, then one run for each repeat of a pixel.
            i = 0
            while i < W:
                run = 1
                while i + run < W and row[i + run] == row[i] and run < 128:
                    run += 1
                pixels += bytes([0x80 | (run - 1)]) + row[i] if run > 1 else b"\0" + row[i]
                i += run
        else:
            pixels += b"".join(row)
    return header + pixels


def xv():
    """An XV thumbnail: 8 bits a pixel, 3 red, 3 green, 2 blue."""
    def rgb332(r, g, b):
        return (r >> 5) << 5 | (g >> 5) << 2 | b >> 6

    header = b"P7 332\n#XVVERSION:Version 2.28  Rev: 9/26/92\n#END_OF_COMMENTS\n"
    header += b"%d %d 255\n" % (W, H)
    return header + bytes(rgb332(*COLOURS[index_at(x, y)]) for y in range(H) for x in range(W))


def xcf(rle):
    """A GIMP picture with one RGBA layer in one tile, raw or run-length coded."""
    def prop(kind, payload):
        return struct.pack(">II", kind, len(payload)) + payload

    end = prop(0, b"")
    name = b"Layer\0"
    image_props = prop(17, bytes([1 if rle else 0])) + end  # PROP_COMPRESSION
    layer_props = (prop(8, struct.pack(">I", 1)) + prop(6, struct.pack(">I", 255)) +
                   prop(15, struct.pack(">ii", 0, 0)) + end)  # visible, opaque, at (0, 0)
    # Tile data: per channel, W*H bytes (RLE codes each channel on its own).
    channels = [bytes(rgba_at(x, y)[c] for y in range(H) for x in range(W)) for c in range(4)]
    if rle:
        # Per channel: 0..126 repeat the next byte that many times plus one,
        # 129..255 copy the next 256 - n bytes as they are.
        data = b""
        for ch in channels:
            i = 0
            while i < len(ch):
                lit = ch[i:i + 127]
                data += bytes([256 - len(lit)]) + lit
                i += len(lit)
    else:
        data = bytes(v for i in range(W * H) for v in (channels[c][i] for c in range(4)))

    head = b"gimp xcf file\0" + struct.pack(">III", W, H, 0) + image_props
    layer_at = len(head) + 8  # one layer offset, then the zero after it...
    layer_at += 4             # ...and the empty channel list's zero
    layer = struct.pack(">III", W, H, 1) + struct.pack(">I", len(name)) + name + layer_props
    hierarchy_at = layer_at + len(layer) + 8
    hierarchy = struct.pack(">III", W, H, 4)
    level_at = hierarchy_at + len(hierarchy) + 8
    level = struct.pack(">II", W, H)
    tile_at = level_at + len(level) + 8
    return (head + struct.pack(">II", layer_at, 0) + struct.pack(">I", 0) +
            layer + struct.pack(">II", hierarchy_at, 0) +
            hierarchy + struct.pack(">II", level_at, 0) +
            level + struct.pack(">II", tile_at, 0) + data)


# file name, shape, and how it is made: convert's options (from the RGBA PNG)
# or a writer of ours.
KINDS = [
    ("rgba.png", "shaped", None),
    ("palette-trns.png", "shaped", ["PNG8:"]),
    ("rgb.png", "whole", ["-alpha", "off", "PNG24:"]),
    ("palette.bmp", "whole", ["-alpha", "off", "-type", "palette", "BMP3:"]),
    ("rle8.bmp", "whole", ["-alpha", "off", "-type", "palette", "-compress", "RLE", "BMP3:"]),
    ("rgb24.bmp", "whole", ["-alpha", "off", "BMP3:"]),
    ("rgb565.bmp", "whole", ["-alpha", "off", "-define", "bmp:subtype=RGB565", "BMP:"]),
    ("rgba32.bmp", "shaped", ["BMP:"]),
    ("transparent.gif", "shaped", ["GIF:"]),
    ("interlaced.gif", "whole", ["-alpha", "off", "-interlace", "GIF", "GIF:"]),
    ("baseline.jpg", "whole", ["-alpha", "off", "-quality", "95", "JPEG:"]),
    ("progressive.jpg", "whole", ["-alpha", "off", "-interlace", "JPEG", "JPEG:"]),
    ("grey.jpg", "whole", ["-alpha", "off", "-colorspace", "gray", "JPEG:"]),
    ("ascii.pbm", "whole", ["-alpha", "off", "-compress", "none", "PBM:"]),
    ("ascii.pgm", "whole", ["-alpha", "off", "-compress", "none", "PGM:"]),
    ("ascii.ppm", "whole", ["-alpha", "off", "-compress", "none", "PPM:"]),
    ("raw.pbm", "whole", ["-alpha", "off", "PBM:"]),
    ("raw.pgm", "whole", ["-alpha", "off", "PGM:"]),
    ("raw.ppm", "whole", ["-alpha", "off", "PPM:"]),
    ("rgb.tga", "whole", ["-alpha", "off", "TGA:"]),
    ("rgba.tga", "shaped", lambda: tga(False)),
    ("rle.tga", "shaped", lambda: tga(True)),
    # convert says its TGA has no alpha bits: SDL_image keeps every pixel opaque.
    ("no-alpha-bits.tga", "whole", ["TGA:"]),
    ("palette.tga", "whole", ["-alpha", "off", "-type", "palette", "TGA:"]),
    ("grey.tga", "whole", ["-alpha", "off", "-colorspace", "gray", "TGA:"]),
    ("rgba.tif", "shaped", ["-compress", "none", "TIFF:"]),
    ("lzw.tif", "whole", ["-alpha", "off", "-compress", "lzw", "TIFF:"]),
    ("palette.tif", "whole", ["-alpha", "off", "-type", "palette", "TIFF:"]),
    ("transparent.xpm", "shaped", ["XPM:"]),
    ("palette.pcx", "whole", ["-alpha", "off", "-type", "palette", "PCX:"]),
    ("rgb.pcx", "whole", ["-alpha", "off", "-type", "truecolor", "PCX:"]),
    ("icon.ico", "shaped", ["ICO:"]),
    ("lossy.webp", "whole", ["-alpha", "off", "-quality", "90", "WEBP:"]),
    ("planar.lbm", "whole", lambda: lbm(b"ILBM", False)),
    ("byterun.lbm", "whole", lambda: lbm(b"ILBM", True)),
    ("chunky.lbm", "whole", lambda: lbm(b"PBM ", True)),
    ("thumbnail.xv", "whole", xv),
    # SDL_image flattens the layers onto a surface of alpha 0: nothing is opaque.
    ("raw.xcf", "clear", lambda: xcf(False)),
    ("rle.xcf", "clear", lambda: xcf(True)),
]


def main():
    folder = sys.argv[1]
    os.makedirs(folder, exist_ok=True)
    source = os.path.join(folder, "rgba.png")
    with open(source, "wb") as f:
        f.write(png_rgba())
    for name, shape, how in KINDS:
        path = os.path.join(folder, name)
        if callable(how):
            with open(path, "wb") as f:
                f.write(how())
        elif how is not None:
            subprocess.run(["convert", source] + how[:-1] + [how[-1] + path], check=True)
        print(name, shape)


if __name__ == "__main__":
    main()
