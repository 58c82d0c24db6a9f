#!/bin/sh
# Runs a command with DISPLAY set to a private X server started for it alone,
# then stops that server. Exits with the command's status.
#
#   tools/with-xvfb.sh COMMAND [ARG...]
#
# Xvfb picks a free display itself (-displayfd), so several runs can share
# the machine.
set -eu
tmp=$(mktemp -d)
xvfb=""
cleanup() {
    if [ -n "$xvfb" ]; then
        kill "$xvfb" 2>/dev/null || true
        wait "$xvfb" 2>/dev/null || true
    fi
    rm -rf "$tmp"
}
trap cleanup EXIT
trap 'exit 129' HUP
trap 'exit 130' INT
trap 'exit 143' TERM

Xvfb -displayfd 3 -screen 0 1024x768x24 -nolisten tcp -noreset \
    3>"$tmp/display" 2>"$tmp/log" </dev/null &
xvfb=$!
# The number comes with a line end once the server accepts clients.
tries=0
until grep -q '^[0-9][0-9]*$' "$tmp/display" 2>/dev/null; do
    if ! kill -0 "$xvfb" 2>/dev/null; then
        echo "with-xvfb: Xvfb ended before it was ready:" >&2
        cat "$tmp/log" >&2
        exit 1
    fi
    tries=$((tries + 1))
    if [ "$tries" -gt 200 ]; then
        echo "with-xvfb: Xvfb gave no display within 20 s" >&2
        exit 1
    fi
    sleep 0.1
done

status=0
DISPLAY=":$(cat "$tmp/display")" "$@" || status=$?
exit "$status"
