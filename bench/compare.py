"""Prints a benchmark run's medians and, where a figure has a floor, the ratio.

A pair is a benchmark named BM_<Something> and its floor BM_Reference<Rest>,
where <Something> ends in the same <Rest>; the ratio must stay under the limit.
"""
import json
import re
import sys

LIMITS = {
    "FullOverlap": 1.2,
    # The game's image loader against IMG_Load on the same shipped file.
    "ShippedBackground": 1.1,
    "ShippedSprite": 1.1,
    # Checking the shipped stage must beat the game's own start to its first frame.
    "ShippedStage": 1.0,
    # The game's start to its first frame, against reading its text files and
    # decoding each distinct image once.
    "ShippedStartUp": 1.2,
    # Ten times the shipped roster against the shipped one.
    "RosterStartUp": 1.5,
}
# Pairs compared on CPU time: loading waits for nothing (the file is in the
# page cache), and on a shared machine wall time mostly measures the others.
CPU_TIMED = ("ShippedBackground", "ShippedSprite", "ShippedStartUp", "RosterStartUp")

# Per-enemy cost of a tick. Every enemy is moved, animated and tested against
# the player each tick, and each owns its frame table: the cost per enemy
# stays flat while the rosters fit in the caches. The limit holds up to
# TICK_LIMITED_UP_TO enemies; larger rosters are reported only.
TICK = "BM_TickWithEnemiesOnScreen/"
TICK_NS_LIMIT = 60.0
TICK_LIMITED_UP_TO = 1000


def medians(path):
    with open(path) as f:
        data = json.load(f)
    out = {}
    for b in data["benchmarks"]:
        if b.get("aggregate_name") != "median":
            continue
        # A warm-up time is a setting of the run, not part of its name.
        out[re.sub(r"/min_warmup_time:[0-9.]+$", "", b["run_name"])] = b
    return out


def main(path):
    runs = medians(path)
    failed = False
    for name, b in sorted(runs.items()):
        extras = {k: v for k, v in b.items() if k.endswith(("_per_pixel", "_per_enemy", "fps"))}
        shown = " ".join(f"{k}={v:.3f}" for k, v in extras.items())
        print(f"{name:50s} {b['real_time']:12.1f} {b['time_unit']}  {shown}")
    for suffix, limit in LIMITS.items():
        game = [n for n in runs if n.endswith(suffix) and "Reference" not in n]
        floor = [n for n in runs if n.endswith(suffix) and "Reference" in n]
        if game and floor:
            clock = "cpu_time" if suffix in CPU_TIMED else "real_time"
            ratio = runs[game[0]][clock] / runs[floor[0]][clock]
            verdict = "ok" if ratio <= limit else "OVER"
            failed |= ratio > limit
            print(f"ratio {game[0]} / {floor[0]} = {ratio:.2f} (limit {limit}, {clock}) {verdict}")
    ticks = {int(n[len(TICK):]): runs[n]["ns_per_enemy"] for n in runs if n.startswith(TICK)}
    for enemies, ns in sorted(ticks.items()):
        if enemies <= TICK_LIMITED_UP_TO:
            over = ns > TICK_NS_LIMIT
            failed |= over
            verdict = "(limit %.0f) %s" % (TICK_NS_LIMIT, "OVER" if over else "ok")
        else:
            verdict = "(reported only)"
        print(f"tick cost per enemy at {enemies} enemies = {ns:.1f} ns {verdict}")
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1]))
