"""Writes the files the tool makes, without eating anyone's work.

Players edit data/fase1.txt and may drop images of their own into data/img/,
so the tool remembers what it last wrote: written.txt beside this file (one
`sha256  path` line per file, as sha256sum prints them; committed, so that a
fresh clone knows). A file is written when it is missing, when it still
holds what the tool last wrote, or when it already holds the new content.
Otherwise someone changed it: it is left alone and listed at the end, and
--force writes over it. The same goes for files the tool wrote last time but
makes no more: removed when unchanged, kept (and listed) when changed. A file
the tool never wrote is never touched.
"""

import hashlib
import os

import pngfile

from . import palette

MANIFEST = os.path.join(os.path.dirname(os.path.abspath(__file__)), "written.txt")

FORCE_HINT = "make assets FORCE=1 (or python3 -m assets --force)"


def encode_png(width, height, pixels, channels):
    """pixels: bytes-like, row-major, 8 bits per channel (3 = RGB, 4 = RGBA).

    Rows use the "Up" filter except the first: terrain varies slowly from one
    row to the next, so this roughly halves the background's size compared
    with unfiltered rows, and it is trivial for any decoder."""
    return pngfile.encode(width, height, pixels, {3: pngfile.RGB, 4: pngfile.RGBA}[channels],
                          level=9, up_filter=True)


def encode_palette_png(width, height, pixels):
    """pixels: bytes-like, row-major RGB, 8 bits per channel; written as at
    most 256 colours and an index a pixel (palette.quantize), rows
    unfiltered: the Up filter of two indices says nothing of their colours,
    and zlib packs the unfiltered rows smaller. The background so downloads
    in a third of its RGB size; the game decodes it to the same RGB."""
    colours, indices = palette.quantize(pixels)
    return pngfile.encode(width, height, indices, pngfile.PALETTE, palette=colours, level=9)


def digest(blob):
    return hashlib.sha256(blob).hexdigest()


def digest_of(path):
    """The digest of the file at `path`, or None when there is none."""
    try:
        with open(path, "rb") as f:
            return digest(f.read())
    except FileNotFoundError:
        return None


def read_manifest(path):
    """{path: digest} of what the last run wrote; empty when it never ran."""
    last = {}
    try:
        with open(path, encoding="utf-8") as f:
            for number, line in enumerate(f, start=1):
                fields = line.rstrip("\n").split("  ", 1)
                if len(fields) != 2 or len(fields[0]) != 64:
                    raise SystemExit("%s:%d: expected `sha256  path`, got `%s`"
                                     % (path, number, line.rstrip("\n")))
                last[fields[1]] = fields[0]
    except FileNotFoundError:
        pass
    return last


class Written:
    """Writes files under `root` by the rule above; finish() then removes
    what is stale and saves the manifest."""

    def __init__(self, root, manifest=MANIFEST, force=False):
        self.root = root
        self.manifest = manifest
        self.force = force
        self.last = read_manifest(manifest)
        self.files = []     # every file this run makes, in order
        self.made = {}      # their sizes and first bytes, as made
        self.kept = []      # made, but left alone: someone changed them
        self.kept_stale = []  # no longer made, kept: someone changed them
        self.removed = []   # no longer made, removed
        self.record = {}    # the manifest to save

    def write(self, rel, blob):
        path = os.path.join(self.root, rel)
        new = digest(blob)
        on_disk = digest_of(path)
        self.files.append(rel)
        self.made[rel] = (len(blob), blob[:32])
        if on_disk in (None, new, self.last.get(rel)) or self.force:
            if on_disk != new:
                os.makedirs(os.path.dirname(path), exist_ok=True)
                with open(path, "wb") as f:
                    f.write(blob)
            self.record[rel] = new
        else:
            self.kept.append(rel)
            if rel in self.last:
                self.record[rel] = self.last[rel]

    def png(self, rel, canvas):
        self.write(rel, encode_png(canvas.w, canvas.h, canvas.to_bytes(), 4))
        return rel

    def text(self, rel, lines):
        self.write(rel, ("\n".join(lines) + "\n").encode("ascii"))

    def finish(self):
        made = set(self.files)
        for rel in sorted(set(self.last) - made):
            path = os.path.join(self.root, rel)
            on_disk = digest_of(path)
            if on_disk is None:
                continue  # gone already: nothing left to own
            if on_disk == self.last[rel] or self.force:
                os.remove(path)
                self.removed.append(rel)
            else:
                self.kept_stale.append(rel)
                self.record[rel] = self.last[rel]
        text = "".join("%s  %s\n" % (self.record[rel], rel) for rel in sorted(self.record))
        try:
            with open(self.manifest, encoding="utf-8") as f:
                if f.read() == text:
                    return
        except FileNotFoundError:
            pass
        with open(self.manifest, "w", encoding="utf-8") as f:
            f.write(text)

    def report(self):
        """Lines telling what was left alone and how to write over it."""
        lines = []
        if self.kept:
            lines.append("Left alone, changed since this tool last wrote them:")
            lines += ["    " + rel for rel in self.kept]
        if self.kept_stale:
            lines.append("Left alone, no longer made but changed since this tool wrote them:")
            lines += ["    " + rel for rel in self.kept_stale]
        if lines:
            lines.append("%s writes over them and removes those no longer made; their changes"
                         " are lost." % FORCE_HINT)
        return lines
