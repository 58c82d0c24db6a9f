"""Prints a benchmark run's medians and, where a figure has a floor, the ratio.

A pair is a benchmark named BM_<Something> and its floor BM_Reference<Rest>,
where <Something> ends in the same <Rest>; the ratio must stay under the limit.
"""
import json
import sys

# Checking the shipped stage must beat the game's own start to its first frame.
LIMITS = {"FullOverlap": 1.2, "ShippedStage": 1.0}

# Per-enemy cost of a tick: the largest roster against 100 enemies (linear
# growth), and an absolute ceiling in nanoseconds.
TICK = "BM_TickWithEnemiesOnScreen/"
TICK_GROWTH_LIMIT = 1.5
TICK_NS_LIMIT = 100.0


def medians(path):
    with open(path) as f:
        data = json.load(f)
    out = {}
    for b in data["benchmarks"]:
        if b.get("aggregate_name") != "median":
            continue
        out[b["run_name"]] = b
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
            ratio = runs[game[0]]["real_time"] / runs[floor[0]]["real_time"]
            verdict = "ok" if ratio <= limit else "OVER"
            failed |= ratio > limit
            print(f"ratio {game[0]} / {floor[0]} = {ratio:.2f} (limit {limit}) {verdict}")
    ticks = {int(n[len(TICK):]): runs[n]["ns_per_enemy"] for n in runs if n.startswith(TICK)}
    if 100 in ticks and ticks:
        largest = max(ticks)
        growth = ticks[largest] / ticks[100]
        worst = max(ticks.values())
        failed |= growth > TICK_GROWTH_LIMIT or worst > TICK_NS_LIMIT
        print(f"tick cost per enemy at {largest} / at 100 = {growth:.2f} "
              f"(limit {TICK_GROWTH_LIMIT}); worst {worst:.1f} ns (limit {TICK_NS_LIMIT})")
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1]))
