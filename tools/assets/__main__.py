"""Runs the asset tool: python3 -m assets, with tools/ as the working
directory or on the path (make assets)."""

import argparse
import os
import sys

import pngfile

from . import gamedefs
from .icons import write_icons
from .sprites import draw_comet, draw_planet
from .stage import (DATA, ENEMY_KINDS, EXPLODING, IMG, MAIN_SPRITE, check_timeline,
                    read_timeline, write_enemy, write_player, write_stage)
from .terrain import BG_H, BG_W, draw_background
from .writer import Written, encode_palette_png

ROOT = os.path.normpath(os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", ".."))


def main(argv=None):
    parser = argparse.ArgumentParser(
        prog="python3 -m assets",
        description="Draws the game's images and writes its data files under data/, and the menu "
                    "icons; leaves alone the files changed since it last wrote them.")
    parser.add_argument("--force", action="store_true",
                        help="write over files changed since this tool wrote them, and remove "
                             "those it no longer makes")
    args = parser.parse_args(argv)
    os.chdir(ROOT)
    defs = gamedefs.load()
    timeline = read_timeline()
    check_timeline(defs, timeline)  # before drawing for minutes
    out = Written(ROOT, force=args.force)
    summary = []
    summary.append(("player", write_player(out, defs)))
    for seed, kind in enumerate(ENEMY_KINDS, start=8):
        summary.append((kind, write_enemy(out, kind, seed)))
    write_stage(out, defs, timeline)
    write_icons(out)
    out.png(DATA + "/test.png", draw_planet())
    out.png(DATA + "/pr.png", draw_comet())
    out.write(IMG + "/background.png", encode_palette_png(BG_W, BG_H, draw_background()))
    out.finish()

    for rel in out.files:
        size, head = out.made[rel]
        line = "%-34s %8d bytes" % (rel, size)
        if rel.endswith(".png"):
            w, h, depth, ctype = pngfile.read_header(head)
            line += "  %4dx%-4d %s" % (w, h, {6: "RGBA", 3: "palette"}.get(ctype, "RGB"))
        print(line)
    for name, records in summary:
        main_frames = [r for r in records if r[1] == MAIN_SPRITE]
        boom = [r for r in records if r[1] == EXPLODING]
        print("%-7s %d main frames @ %d ms, %d explosion frames @ %d ms"
              % (name, len(main_frames), main_frames[0][2], len(boom), boom[0][2]))
    if timeline:
        print("stage: %d enemies from %d to %d ms" % (len(timeline), min(t for t, _ in timeline),
                                                      max(t for t, _ in timeline)))
    for rel in out.removed:
        print("removed %s: made by an older version of this tool" % rel)
    for line in out.report():
        print(line)
    return 0


if __name__ == "__main__":
    sys.exit(main())
