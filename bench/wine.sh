#!/bin/sh
# The Windows build under wine, measured in one run beside the native build,
# both on the same private Xvfb with the shipped data: frame_fps.exe's frames
# per second of the game's loop against the same bare loop's floor (both
# under wine), and its start-up to the first frame against the native
# frame_fps's. Figures, not limits: wine's cost depends on the machine.
#
#   bench/wine.sh NATIVE_BUILD WINDOWS_BUILD    (make windows-bench)
set -eu
native=${1:-build/release}
windows=${2:-build/windows}
rounds=${ROUNDS:-6}

prefix=$(sed -n 's/^JOGO_WINDOWS_PREFIX:[A-Z]*=//p' "$windows/CMakeCache.txt")
run=$(mktemp -d)
trap 'WINEPREFIX="$run/wine" wineserver -k 2>/dev/null; rm -rf "$run"' EXIT
cp "$windows/bench/frame_fps.exe" "$prefix/bin/SDL.dll" "$prefix/bin/SDL_image.dll" \
   "$(x86_64-w64-mingw32-gcc-posix -print-file-name=libwinpthread-1.dll)" "$run/"

export WINEPREFIX="$run/wine" WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml="
env -u DISPLAY wineboot -i >/dev/null 2>&1
wineserver -w

# One server for both, each program's rounds alternating game and floor.
sh tools/with-xvfb.sh sh -c '
    env SDL_VIDEODRIVER=x11 "$1/bench/frame_fps" . "$3" 1000 | sed "s/^/native: /"
    wine "$2/frame_fps.exe" "Z:$(pwd)" "$3" 1000 2>/dev/null | sed "s/^/wine:   /"
' sh "$native" "$run" "$rounds" | tee "$run/figures"

python3 - "$run/figures" <<'PY'
import re, sys
figures = {}
for line in open(sys.argv[1]):
    who = line.split(":")[0].strip()
    figures[who] = dict(re.findall(r"(\w+)=([\d.]+)", line))
n, w = figures["native"], figures["wine"]
print("wine: game/floor %.2f (native %.2f); start-up to the first frame %.2f x native's"
      % (float(w["ratio"]), float(n["ratio"]), float(w["startup_ms"]) / float(n["startup_ms"])))
PY
