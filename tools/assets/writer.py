"""Writes the files the tool makes and remembers which they were."""

import os

import pngfile


def encode_png(width, height, pixels, channels):
    """pixels: bytes-like, row-major, 8 bits per channel (3 = RGB, 4 = RGBA).

    Rows use the "Up" filter except the first: terrain varies slowly from one
    row to the next, so this roughly halves the background's size compared
    with unfiltered rows, and it is trivial for any decoder."""
    return pngfile.encode(width, height, pixels, {3: pngfile.RGB, 4: pngfile.RGBA}[channels],
                          level=9, up_filter=True)


class Written:
    """Collects every file written so we can report it and clean stale ones."""

    def __init__(self, root):
        self.root = root
        self.files = []

    def write(self, rel, blob):
        path = os.path.join(self.root, rel)
        os.makedirs(os.path.dirname(path), exist_ok=True)
        with open(path, "wb") as f:
            f.write(blob)
        self.files.append(rel)

    def png(self, rel, canvas):
        self.write(rel, encode_png(canvas.w, canvas.h, canvas.to_bytes(), 4))
        return rel

    def text(self, rel, lines):
        self.write(rel, ("\n".join(lines) + "\n").encode("ascii"))
