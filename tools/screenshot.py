#!/usr/bin/env python3
"""Takes the screenshot that the AppStream data shows: the shipped stage,
played by the given build of the game in a private Xvfb, caught while three
darts come down over the coast.

    python3 tools/screenshot.py GAME OUT.png     (make screenshot)

Starts the game from the repository root, steers the ship up and to the
left, out of every enemy's way (enemies keep to columns 200 to 659), waits
for the tenth enemy to come out (the stage's fourteenth second), then for
that enemy to be well inside the window, and writes the window's picture as a
PNG without time stamps. The enemies' columns are random, so every run gives
a slightly different picture.
"""

import os
import subprocess
import sys
import time

ROOT = os.path.normpath(os.path.join(os.path.dirname(os.path.abspath(__file__)), ".."))
sys.path.insert(0, os.path.join(ROOT, "tests", "e2e"))

from harness import Program, Xvfb  # noqa: E402  (the tests' own X server and runner)

RELEASED = r"Control:: enemy on screen, time: \d+"
ENEMY_NUMBER = 10
# An enemy comes out just above the window and falls 300 pixels a second:
# after 0.4 s the last one out is fully in view.
SETTLE_SECONDS = 0.4
# The ship starts at x 368 and moves 400 pixels a second sideways, 250 up:
# 0.7 s of Left puts it near x 88, its right edge well short of column 200.
STEER = [("Left", 0.7), ("Up", 0.5)]
COLLISION = "Control:: NPC/PC collision"


def hold(xvfb, key, seconds):
    xvfb.keydown(key)
    try:
        time.sleep(seconds)
    finally:
        xvfb.keyup(key)


def main(game, out):
    xvfb = Xvfb()
    program = None
    try:
        program = Program(xvfb, os.path.abspath(game), ROOT)
        program.wait_line("UI:: inicializacao ok", timeout=60)
        window = xvfb.xdotool("search", "--sync", "--onlyvisible", "--pid", str(program.pid),
                              timeout=30).split()[0]
        xvfb.xdotool("windowfocus", "--sync", window)
        for key, seconds in STEER:
            hold(xvfb, key, seconds)
        seen = 0
        for _ in range(ENEMY_NUMBER):
            seen, _ = program.wait_line(RELEASED, timeout=30, start=seen)
            seen += 1
        time.sleep(SETTLE_SECONDS)
        shot = subprocess.run(["xwd", "-silent", "-id", window], env=xvfb.env(),
                              stdout=subprocess.PIPE, check=True, timeout=30).stdout
        subprocess.run(["convert", "xwd:-", "-strip", "-define", "png:exclude-chunks=date,time",
                        "png24:" + out], input=shot, check=True, timeout=30)
        if COLLISION in program.lines():
            raise SystemExit("the ship was hit before the picture was taken: run again")
        xvfb.key("Escape")
        status = program.wait_exit(20)
        if status != 0:
            raise SystemExit("the game ended with %d: %s" % (status, program.stderr()))
    finally:
        if program:
            program.kill()
        xvfb.stop()
    print("wrote", out)
    return 0


if __name__ == "__main__":
    if len(sys.argv) != 3:
        raise SystemExit(__doc__)
    sys.exit(main(sys.argv[1], sys.argv[2]))
