#!/bin/sh
# Runs every benchmark of a Release build and prints each game figure beside
# its floor. Usage: bench/run.sh BUILD_DIR
set -eu
build=${1:-build/release}
out=$(mktemp -d)
trap 'rm -rf "$out"' EXIT

for bench in "$build"/bench/*_bench; do
    [ -x "$bench" ] || continue
    name=$(basename "$bench")
    echo "== $name"
    "$bench" --benchmark_repetitions=5 --benchmark_report_aggregates_only=true \
        --benchmark_format=json --benchmark_out="$out/$name.json" \
        --benchmark_out_format=json >/dev/null
    python3 bench/compare.py "$out/$name.json"
done
