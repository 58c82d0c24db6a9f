"""Prints a benchmark run's medians and, where a figure has a floor, the ratio.

A pair is a benchmark named BM_<Something> and its floor BM_Reference<Rest>,
where <Something> ends in the same <Rest>; the ratio must stay under the limit.
"""
import json
import sys

LIMITS = {"FullOverlap": 1.2}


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
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1]))
