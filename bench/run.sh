#!/bin/sh
# Runs every benchmark of a Release build and prints each game figure beside
# its floor. Usage: bench/run.sh BUILD_DIR. Needs no display: the x11 round
# gets a private Xvfb of its own. Exits 1 when a figure is over its limit.
set -eu
build=${1:-build/release}
out=$(mktemp -d)
trap 'rm -rf "$out"' EXIT

status=0
for bench in "$build"/bench/*_bench; do
    [ -x "$bench" ] || continue
    name=$(basename "$bench")
    echo "== $name"
    "$bench" --benchmark_repetitions=5 --benchmark_report_aggregates_only=true \
        --benchmark_format=json --benchmark_out="$out/$name.json" \
        --benchmark_out_format=json >/dev/null
    python3 bench/compare.py "$out/$name.json" || status=1
done

echo "== frame_fps (the shipped data, 6 rounds of 1 s each way)"
env -u DISPLAY SDL_VIDEODRIVER=dummy "$build/bench/frame_fps" . 6 1000
sh tools/with-xvfb.sh env SDL_VIDEODRIVER=x11 "$build/bench/frame_fps" . 6 1000
exit $status
