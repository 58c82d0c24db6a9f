#!/usr/bin/env python3
"""Soak: the sanitized game with the shipped data in a private Xvfb, fed random
arrow presses and releases for a while, then Escape.

    python3 tests/e2e/soak.py --game build/test/jogo --seconds 600

Passes when the game exits 0, its standard error holds no sanitizer report,
and its resident memory stays flat: VmRSS is sampled every second, and from
the end of the first minute on (from a third of the run on, for runs shorter
than three minutes) it may vary by at most --rss-spread-kb (1 MB). Keys and
their timing come from a seeded generator (--seed), so a failing run can be
played again.
"""

import argparse
import os
import random
import sys
import threading
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import harness  # noqa: E402
from harness import SOURCE_DIR, Program, Xvfb, sanitizer_report  # noqa: E402

ARROWS = ["Left", "Right", "Up", "Down"]


def vm_rss_kb(pid):
    """The process's resident set in kB, or None once it is gone."""
    try:
        with open("/proc/%d/status" % pid) as f:
            for line in f:
                if line.startswith("VmRSS:"):
                    return int(line.split()[1])
    except (FileNotFoundError, ProcessLookupError):
        return None
    return None


class RssSampler(threading.Thread):
    """Samples VmRSS once a second: a list of (seconds since start, kB)."""

    def __init__(self, pid):
        super().__init__(daemon=True)
        self.pid = pid
        self.samples = []
        self.stopping = threading.Event()

    def run(self):
        start = time.monotonic()
        tick = 0
        while not self.stopping.is_set():
            kb = vm_rss_kb(self.pid)
            if kb is None:
                return
            self.samples.append((time.monotonic() - start, kb))
            tick += 1
            self.stopping.wait(max(0.0, start + tick - time.monotonic()))

    def stop(self):
        self.stopping.set()
        self.join(5)


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    parser.add_argument("--game", required=True, help="the (sanitized) game binary")
    parser.add_argument("--seconds", type=float, required=True, help="how long to play")
    parser.add_argument("--seed", type=int, default=1, help="seed of the key generator")
    parser.add_argument("--data-dir", default=SOURCE_DIR,
                        help="working directory holding data/ (default: the checkout)")
    parser.add_argument("--rss-spread-kb", type=int, default=1024,
                        help="how far VmRSS may move once settled (default 1024)")
    args = parser.parse_args()

    game_path = os.path.abspath(args.game)
    # The X helper is built beside the game unless CTest names it.
    if not os.environ.get("JOGO_XHELPER"):
        harness.XHELPER = os.path.join(os.path.dirname(game_path), "tests", "e2e", "e2e_xhelper")
    if not os.path.isfile(os.path.join(args.data_dir, "data", "fase1.txt")):
        print("soak: no data/fase1.txt under %s" % args.data_dir)
        return 2
    rng = random.Random(args.seed)
    failures = []

    xvfb = Xvfb()
    game = None
    sampler = None
    try:
        # libX11 allocates and frees a few small blocks in every SDL_Flip and
        # event read. AddressSanitizer keeps freed blocks in a quarantine (256 MB
        # by default) to catch late uses, so the process would grow by some
        # 70 kB/s until that fills, and even a 1 MB quarantine takes 45 s to
        # settle. Without it the curve shows the game's own memory; overflows,
        # leaks and undefined behaviour are still caught, and the unit and
        # end-to-end tests keep the full quarantine for late uses. Nor does the
        # allocator hand freed pages back to the system every 5 s: the blocks
        # the loading freed would leave and come back as the game reuses them,
        # a swing of about 1 MB that says nothing about the game's memory.
        game = Program(xvfb, game_path, args.data_dir,
                       asan_extra=("quarantine_size_mb=0", "allocator_release_to_os_interval_ms=-1"))
        game.wait_line("UI:: inicializacao ok", timeout=120)
        sampler = RssSampler(game.pid)
        sampler.start()
        game.open_window()

        held = set()
        actions = 0
        start = time.monotonic()
        end = start + args.seconds
        try:
            while time.monotonic() < end:
                if not game.alive():
                    failures.append("the game ended by itself after %.1f s"
                                    % (time.monotonic() - start))
                    break
                key = rng.choice(ARROWS)
                if key in held:
                    xvfb.keyup(key)
                    held.discard(key)
                else:
                    xvfb.keydown(key)
                    held.add(key)
                actions += 1
                # Random pacing of the player, not a wait for the game.
                time.sleep(rng.uniform(0.01, 0.4))
        finally:
            if game.alive():
                xvfb.keyup(*ARROWS)  # every arrow up, whatever we think is held

        played = time.monotonic() - start
        # The curve is of play: the exit's leak check has a memory of its own.
        sampler.stop()
        if game.alive():
            xvfb.key("Escape")
            status = game.wait_exit(60)
        else:
            status = game.wait_exit(5)
        sampler.stop()
        err = game.stderr()
        print("soak: exit status %d, standard error %s"
              % (status, "empty" if not err else "%d bytes (below)" % len(err)))
        if status != 0:
            failures.append("exit status %d" % status)
        if sanitizer_report(err):
            failures.append("sanitizer report on standard error")
        if err:
            print("--- standard error of the game ---")
            print(err.rstrip())
            print("---")
        lines = game.lines()
        print("soak: %.0f s, seed %d, %d key events; %d enemies out, %d collision lines"
              % (played, args.seed, actions,
                 sum(1 for l in lines if l.startswith("Control:: enemy on screen")),
                 sum(1 for l in lines if l == "Control:: NPC/PC collision")))
        failures += check_rss(sampler.samples, args.seconds, args.rss_spread_kb)
    finally:
        if sampler:
            sampler.stop()
        if game:
            game.kill()
        xvfb.stop()

    if failures:
        print("soak: FAIL: " + "; ".join(failures))
        return 1
    print("soak: PASS")
    return 0


def check_rss(samples, seconds, spread_kb):
    if len(samples) < 3:
        return ["only %d RSS samples" % len(samples)]
    settle = 60.0 if seconds >= 180 else seconds / 3.0
    settled = [kb for t, kb in samples if t >= settle]
    print("RSS: start %d kB, end %d kB, max %d kB (%d samples, one a second)"
          % (samples[0][1], samples[-1][1], max(kb for _, kb in samples), len(samples)))
    step = max(1, len(samples) // 12)
    print("RSS curve (s: kB): " + ", ".join("%.0f: %d" % s for s in samples[::step]))
    if len(settled) < 2:
        return ["too few RSS samples after %.0f s" % settle]
    low, high = min(settled), max(settled)
    print("RSS from %.0f s on: %d .. %d kB, spread %d kB (allowed %d)"
          % (settle, low, high, high - low, spread_kb))
    if high - low > spread_kb:
        return ["RSS not flat after %.0f s: %d .. %d kB" % (settle, low, high)]
    return []


if __name__ == "__main__":
    sys.exit(main())
