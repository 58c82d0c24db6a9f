#!/bin/sh
# Runs every benchmark of a Release build and prints each game figure beside
# its floor. Usage: bench/run.sh BUILD_DIR
set -eu
build=${1:-build/release}
out=$(mktemp -d)
xvfb=""
cleanup() {
    [ -n "$xvfb" ] && kill "$xvfb" 2>/dev/null
    rm -rf "$out"
}
trap cleanup EXIT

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
SDL_VIDEODRIVER=dummy "$build/bench/frame_fps" . 6 1000
Xvfb -displayfd 3 -screen 0 1024x768x24 -nolisten tcp 3>"$out/display" 2>/dev/null &
xvfb=$!
for _ in $(seq 100); do [ -s "$out/display" ] && break; sleep 0.1; done
DISPLAY=":$(cat "$out/display")" SDL_VIDEODRIVER=x11 "$build/bench/frame_fps" . 6 1000
exit $status
