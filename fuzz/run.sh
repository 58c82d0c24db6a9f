#!/bin/sh
# Fuzzes every data reader for SECONDS each:
#
#   sh fuzz/run.sh BUILD_DIR SECONDS
#
# BUILD_DIR is a build made with -DJOGO_FUZZ=ON (make fuzz-build makes
# build/fuzz). Each target runs in a fresh scratch directory of its own, where
# it writes the small data/ folder its input sits in. Inputs found to add
# coverage are kept in BUILD_DIR/fuzz-run/<target>/corpus and fed back on the
# next run; the committed seeds in fuzz/corpus/<target> are only read.
#
# Exits non-zero when any target has a finding: a crash, a sanitizer report, a
# leak, an input that runs longer than 10 s, or memory past the limits below.
# Its input is saved under BUILD_DIR/fuzz-run/<target>/findings/; replay it
# with the target binary and the file as the only argument (from an empty
# scratch directory; JOGO_FUZZ_VERBOSE=1 shows the game's own lines).
#
# Limits, and why:
#   -max_len: 4 KiB for the text files (the shipped stage file is 1.2 KiB),
#     8 KiB for a replay (a few hundred frames, or a line past the longest),
#     12 KiB for the checker's three text files in one input, 64 KiB for
#     images (a PNG that small inflates to at most ~64 MiB).
#   -timeout=10: a file that keeps the game busy 10 s is a hang.
#   -rss_limit_mb=2048: resident memory past 2 GiB is a finding.
#   ASan refuses any single allocation over 256 MiB the way a machine short
#     of memory would (max_allocation_size_mb, allocator_may_return_null):
#     malloc answers null and SDL fails the load, which is the game's exit(1)
#     path; C++ new over the cap is still reported. Only a PNG header that
#     declares a huge image asks for that much: SDL reserves the surface (up
#     to just under 2 GiB; it refuses larger ones) and the data, which a
#     fuzzed file cannot hold, would have to fill it before it were used.
#     Without the cap the sanitizer's bookkeeping for such a reservation
#     costs seconds an input. tests/images_test.cpp checks the real
#     allocator's answer to such a header.
#   -close_fd_mask=3: the game's and libpng's own lines are dropped;
#     libFuzzer's and the sanitizers' reports still reach the log.
set -u

if [ $# -ne 2 ]; then
    echo "usage: sh fuzz/run.sh BUILD_DIR SECONDS" >&2
    exit 2
fi
root=$(cd "$(dirname "$0")/.." && pwd)
build=$(cd "$1" && pwd) || exit 2
seconds=$2

# Sanitizer reports end the run (UBSan otherwise only prints and goes on).
# Options already in the environment come last and win.
ASAN_OPTIONS="detect_leaks=1:allocator_may_return_null=1:max_allocation_size_mb=256:${ASAN_OPTIONS:-}"
UBSAN_OPTIONS="halt_on_error=1:print_stacktrace=1:${UBSAN_OPTIONS:-}"
LSAN_OPTIONS="suppressions=$root/fuzz/lsan.supp:${LSAN_OPTIONS:-}"
SDL_VIDEODRIVER=dummy
export ASAN_OPTIONS UBSAN_OPTIONS LSAN_OPTIONS SDL_VIDEODRIVER

status=0
for target in stage player enemy image check replay; do
    binary=$build/fuzz/fuzz_$target
    if [ ! -x "$binary" ]; then
        echo "fuzz_$target: not built ($binary); run make fuzz-build" >&2
        status=1
        continue
    fi
    case $target in
    image) max_len=65536 ;;
    check) max_len=12288 ;;
    replay) max_len=8192 ;;
    *) max_len=4096 ;;
    esac
    work=$build/fuzz-run/$target
    rm -rf "$work/scratch" "$work/findings"
    mkdir -p "$work/scratch" "$work/corpus" "$work/findings"
    log=$work/fuzz.log

    (cd "$work/scratch" && exec "$binary" \
        -max_total_time="$seconds" -timeout=10 \
        -rss_limit_mb=2048 -max_len="$max_len" -close_fd_mask=3 \
        -dict="$root/fuzz/$target.dict" \
        -artifact_prefix="$work/findings/" -print_final_stats=1 \
        "$work/corpus" "$root/fuzz/corpus/$target") >"$log" 2>&1
    rc=$?

    runs=$(sed -n 's/^stat::number_of_executed_units: *//p' "$log" | tail -n 1)
    found=$(ls "$work/findings" | wc -l)
    kept=$(ls "$work/corpus" | wc -l)
    if [ "$rc" -ne 0 ] || [ "$found" -ne 0 ]; then
        echo "fuzz_$target: FINDING (exit $rc) after ${runs:-?} runs; log $log"
        ls "$work/findings" | sed "s|^|    $work/findings/|"
        grep -E -m 12 'ERROR|SUMMARY|runtime error|Test unit written|#[0-9]+ 0x' "$log" | sed 's/^/    /'
        status=1
    else
        echo "fuzz_$target: ok, ${runs:-?} runs in ${seconds}s, corpus $kept kept"
    fi
done
exit $status
