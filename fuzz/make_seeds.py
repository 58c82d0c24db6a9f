#!/usr/bin/env python3
"""Writes the fuzz targets' seed corpus under fuzz/corpus/<target>/.

Small valid and broken files for each reader. The names the text files give
are those the fuzz targets write into their scratch data/ folder. The image
seeds hold one small file of every format SDL_image reads, written by
tests/support/make_images.py (ImageMagick's convert makes most of them).
Run it again after changing a seed; the files are committed.
"""

import os
import subprocess
import sys
import tempfile
import zlib

HERE = os.path.dirname(os.path.abspath(__file__))
CORPUS = os.path.join(HERE, "corpus")
sys.path.insert(0, os.path.join(HERE, "..", "tools"))

import pngfile  # noqa: E402  (tools/pngfile.py, the one PNG writer)


def write(target, name, data):
    folder = os.path.join(CORPUS, target)
    os.makedirs(folder, exist_ok=True)
    if isinstance(data, str):
        data = data.encode()
    with open(os.path.join(folder, name), "wb") as f:
        f.write(data)


def png(w, h, color_type=6, depth=8, rows=None, palette=None, trns=None, idat=None):
    """rows: the packed scanlines without filter bytes; by default a ramp
    that wraps. An `idat` of our own goes in as it is, and rows are not made."""
    if rows is None and idat is None:
        row_bytes = pngfile.row_bytes(w, color_type, depth)
        rows = bytes((x * 37 + y * 11) & 0xFF for y in range(h) for x in range(row_bytes))
    return pngfile.encode(w, h, rows, color_type, depth, palette=palette, trns=trns, level=9,
                          idat=idat)


def rgba(w, h, alpha):
    return bytes(v for y in range(h) for x in range(w)
                 for v in (x * 9 & 0xFF, y * 5 & 0xFF, 128, alpha(x, y)))


def text_seeds():
    # The stage file: background, count, records "enemy time min max".
    write("stage", "valid", "data/bg.png\n3\ndata/npc.txt 2000 0 0\n"
                            "data/npc.txt 100 0 0\ndata/npc.txt 2000 0 0\n")
    write("stage", "no-enemies", "data/bg.png 0\n")
    write("stage", "negative-count", "data/bg.png -3 data/npc.txt 1 0 0\n")
    write("stage", "short-background", "data/frame.png 1 data/npc.txt 0 0 0\n")
    write("stage", "background-not-image", "data/npc.txt 0\n")
    write("stage", "background-missing", "data/none.png 0\n")
    write("stage", "count-not-number", "data/bg.png many\n")
    write("stage", "record-short", "data/bg.png 2 data/npc.txt 100 0\n")
    write("stage", "enemy-file-missing", "data/bg.png 1 data/none.txt 100 0 0\n")
    write("stage", "enemy-is-stage", "data/bg.png 1 data/fase1.txt 100 0 0\n")
    write("stage", "huge-times", "data/bg.png 2 data/npc.txt 2147483647 0 0\n"
                                 "data/npc.txt -2147483648 -1 -1\n")
    write("stage", "count-overflow", "data/bg.png 99999999999\n")
    write("stage", "empty", "")

    # The player file: count, records "image state delay".
    write("player", "valid", "4\ndata/frame.png 2 90\ndata/frame_rgb.png 2 90\n"
                             "data/boom.png 5 80\ndata/frame_pal.png 5 80\n")
    write("player", "every-state", "7\ndata/frame.png 0 10\ndata/frame_pal.png 1 10\n"
                                   "data/frame_rgb.png 2 10\ndata/frame_grey16.png 3 10\n"
                                   "data/boom.png 4 10\ndata/frame.png 5 10\n"
                                   "data/frame_pal.png 6 10\n")
    write("player", "zero-count", "0\n")
    write("player", "state-7", "1\ndata/frame.png 7 90\n")
    write("player", "state-negative", "1\ndata/frame.png -1 90\n")
    write("player", "no-main-frame", "1\ndata/boom.png 5 80\n")
    write("player", "image-missing", "1\ndata/none.png 2 80\n")
    write("player", "not-an-image", "1\ndata/npc.txt 2 80\n")
    write("player", "records-short", "3\ndata/frame.png 2 90\n")
    write("player", "delay-extremes", "2\ndata/frame.png 2 -2147483648\n"
                                      "data/bg.png 2 2147483647\n")
    write("player", "delay-not-number", "1\ndata/frame.png 2 soon\n")
    write("player", "empty", "")

    head = "straight none 0 none 1000 100 50\n"
    write("enemy", "valid", head + "3\ndata/frame.png 2 110\ndata/boom.png 5 75\n"
                                   "data/frame_pal.png 5 75\n")
    write("enemy", "every-state", head + "6\ndata/frame_pal.png 1 10\ndata/frame.png 2 10\n"
                                         "data/frame_rgb.png 3 10\n"
                                         "data/frame_grey16.png 4 10\n"
                                         "data/boom.png 5 10\ndata/frame.png 6 10\n")
    write("enemy", "zero-count", head + "0\n")
    write("enemy", "state-0", head + "1\ndata/frame.png 0 10\n")
    write("enemy", "state-7", head + "1\ndata/frame.png 7 10\n")
    write("enemy", "no-main-frame", head + "1\ndata/boom.png 5 10\n")
    write("enemy", "image-missing", head + "1\ndata/none.png 2 10\n")
    write("enemy", "head-short", "straight none 0 none 1000\n")
    write("enemy", "head-not-number", "straight none zero none 1000 100 50 1\n")
    write("enemy", "attack-extremes", "a b -2147483648 c 2147483647 0 -1\n"
                                      "1\ndata/frame.png 2 0\n")
    write("enemy", "records-short", head + "2\ndata/frame.png 2\n")
    write("enemy", "empty", "")


def check_seeds():
    # The stage checker: data/fase1.txt, data/enemy.txt and data/pc_1.txt in
    # one input, separated by NUL bytes; a part left out is a missing file.
    head = "straight none 0 none 1000 100 50\n"
    stage = ("data/bg.png\n3\ndata/enemy.txt 2000 0 0\ndata/npc.txt 100 0 0\n"
             "data/enemy.txt 9000 0 0\n")
    enemy = head + "3\ndata/frame.png 2 110\ndata/boom.png 5 75\ndata/frame_pal.png 5 75\n"
    player = "2\ndata/frame_rgb.png 2 90\ndata/boom.png 5 80\n"
    write("check", "valid", "\0".join([stage, enemy, player]))
    write("check", "warnings", "\0".join([
        "data/frame.png 2 data/enemy.txt 99999 0 0 data/enemy.txt -1 0 0\n",
        head + "3\ndata/boom.png 2 10\ndata/frame.png 3 10\ndata/frame_pal.png 6 10\n",
        "3\ndata/frame.png 0 90\ndata/frame_grey16.png 2 90\ndata/frame.png 4 90\n"]))
    write("check", "every-file-broken", "\0".join([
        "data/bg.png 4 data/none.txt 1 0 0 data/enemy.txt 2 0 0 data/none.txt 3 0 0 data/npc.txt\n",
        head + "3\ndata/none.png 2 10\ndata/gone.png 5 10\ndata/frame.png x 10\n",
        "2\ndata/none.png 2 90\ndata/frame.png 9 90\n"]))
    write("check", "background-missing", "\0".join([
        "data/none.png 1 data/enemy.txt 100 0 0\n", enemy, player]))
    write("check", "stage-only", stage)
    # What the notes and the newer warnings look at: a value missing at the end
    # of its line, counts too large, a byte-order mark, a comment, a name with
    # backslashes, in other case or cut at a blank, records past the count, a
    # negative time, a background wider than the screen and not opaque.
    write("check", "notes", "\0".join([
        "\ufeffdata/bg.png\n4000000000\ndata/enemy.txt 100 0\ndata/ENEMY.txt -5 0 0\n",
        head + "6\ndata\\frame.png 2 110\ndata/Frame.png 2\ndata/boom.png 5 75\n",
        "# the ship\n1\ndata/frame rgb.png 2 90\n"]))
    write("check", "records-past-count", "\0".join([
        "data/wide_bg.png\n1\ndata/enemy.txt -100 0 0\ndata/enemy.txt 2000 0 0\nmade in 2024\n",
        head + "1\ndata/frame.png 2 110\ndata/boom.png 5 75\n",
        "1\ndata/frame_rgb.png 2 90\ndata/boom.png 5 80 # spare\n"]))
    # Words the game reads only part of: a number with more typed after it, a
    # name cut at a blank before a digit.
    write("check", "typed-words", "\0".join([
        "data/bg.png\n2\ndata/enemy.txt 2.5s 0 0\ndata/enemy.txt 1,500 0 0\n",
        "straight none 0 none 1.5s 100 50\n2\ndata/frame.png 2 120ms\ndata/boom.png 5 75\n",
        "1\ndata/frame 0.png 2#flying 62.5\n"]))
    # Names that do not load, and what the notes say of them: a typo, a name
    # missing or doubling data/, a folder on the way, a PNG named .tga.
    write("check", "names", "\0".join([
        "data/bg.tga\n2\nenemy.txt 100 0 0\ndata/data/enemy.txt 200 0 0\n",
        head + "2\ndata/framee.png 2 110\ndata/imgs/boom.png 5 75\n",
        "1\ndata/Frame_rbg.png 2 90\n"]))
    write("check", "empty", "")


def image_seeds():
    write("image", "rgba-8x8.png", png(8, 8, 6, rows=rgba(8, 8, lambda x, y: 255 if x > 1 else 0)))
    write("image", "rgba-1x1.png", png(1, 1, 6, rows=b"\x10\x20\x30\xff"))
    write("image", "rgb-5x7.png", png(5, 7, 2))
    write("image", "rgb-16bit.png", png(3, 3, 2, depth=16))
    write("image", "grey-8bit.png", png(6, 4, 0))
    write("image", "grey-16bit.png", png(6, 4, 0, depth=16))
    write("image", "grey-1bit.png", png(13, 3, 0, depth=1))
    write("image", "grey-trns.png", png(4, 4, 0, trns=b"\x00\x25"))
    write("image", "grey-alpha.png", png(4, 4, 4))
    pal = bytes([0, 0, 0, 255, 0, 0, 0, 255, 0, 0, 0, 255])
    write("image", "palette-trns.png",
          png(8, 8, 3, rows=bytes((x + y) % 3 for y in range(8) for x in range(8)),
              palette=pal, trns=b"\x00"))
    write("image", "palette-alphas.png",
          png(8, 8, 3, rows=bytes((x * y) % 3 for y in range(8) for x in range(8)),
              palette=pal, trns=b"\x00\x80"))
    write("image", "palette-4bit.png",
          png(9, 2, 3, depth=4, rows=bytes([0x12] * 10), palette=pal))
    write("image", "palette-index-past-end.png",
          png(4, 1, 3, rows=b"\x00\x01\x07\xff", palette=pal))
    write("image", "wide-900x2.png", png(900, 2, 6, rows=rgba(900, 2, lambda x, y: 255)))
    write("image", "tall-2x700.png", png(2, 700, 6, rows=rgba(2, 700, lambda x, y: 255)))
    good = png(8, 8, 6, rows=rgba(8, 8, lambda x, y: 255))
    write("image", "truncated.png", good[:len(good) // 2])
    bad = bytearray(good)
    bad[29] ^= 0xFF  # inside IHDR's checksum
    write("image", "bad-checksum.png", bytes(bad))
    write("image", "declares-huge.png",
          png(16383, 30000, 6, idat=zlib.compress(b"\0" + b"\x80" * 16383 * 4)))
    write("image", "empty.png", b"")
    # Headers cut short inside a field SDL_image's probes read: they guess
    # an icon or a cursor from the bytes that are there, then refuse the
    # file as the game does.
    write("image", "short-icon-header.png", b"\x00\x00\x01")
    write("image", "short-cursor-header.png", b"\x00\x00\x02")

    # One small image of every other format SDL_image reads, from the tests'
    # own writer (which uses ImageMagick for most of them).
    with tempfile.TemporaryDirectory() as tmp:
        subprocess.run([sys.executable, os.path.join(HERE, "..", "tests", "support",
                                                     "make_images.py"), tmp],
                       check=True, stdout=subprocess.DEVNULL)
        for name in sorted(os.listdir(tmp)):
            with open(os.path.join(tmp, name), "rb") as f:
                write("image", "kind-" + name, f.read())


def replay_seeds():
    """Replays of the replay target's stage (one enemy): the target puts the
    stage's file records in after the first line and after the second (the
    enemy's column)."""
    head = "jogo-replay 1\n"
    steps = range(16, 1600, 16)
    steering = "".join("frame %d %d\n" % (t, (t // 160) % 16) for t in steps)
    write("replay", "valid", head + "column 380\nbegin 0\n" + steering + "end %d\n" % len(steps))
    write("replay", "collision",
          head + "column 396\nbegin 0\n" + "".join("frame %d 0\n" % t for t in range(16, 3000, 16)))
    write("replay", "with-lines",
          head + "column 300\nbegin 5\nframe 110 0\nlog Control:: enemy on screen, time: 105\n"
          "ship 396 560\nframe 111 8\nend 2\n")
    write("replay", "cut-off", head + "column 200\nbegin 0\nframe 10 1\nframe 20 2\nfram")
    write("replay", "backwards", head + "column 599\nbegin 100\nframe 90 0\n")
    write("replay", "huge-jump", head + "column 599\nbegin -2147483648\nframe 2147483647 15\n"
          "frame -2147483648 3\nend 2\n")
    write("replay", "crlf", "jogo-replay 1\r\ncolumn 250\r\nbegin 0\r\nframe 1000 4\r\nend 1\r\n")
    write("replay", "empty", "")


if __name__ == "__main__":
    replay_seeds()
    text_seeds()
    check_seeds()
    image_seeds()
