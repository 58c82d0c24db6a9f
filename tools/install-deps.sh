#!/bin/sh
# Installs the Debian packages the game, its tests and benchmarks need.
# Does nothing when everything is already there; uses sudo when not root.
set -eu

packages="cmake g++ pkg-config libsdl1.2-dev libsdl-image1.2-dev zlib1g-dev
googletest libgtest-dev libbenchmark-dev
xvfb xdotool x11-apps imagemagick libx11-dev
clang libclang-rt-14-dev python3"
# make install, make package and their checks.
packages="$packages dpkg-dev lintian desktop-file-utils appstream groff-base"

# The browser build and its tests only when asked (`install-deps.sh web`):
# emscripten and the browsers are large. The tests run in three engines:
# Chromium and Firefox ESR (both through puppeteer-core, from npm), and
# WebKitGTK through its WebDriver, in Xvfb. npm comes with Node on some machines.
if [ "${1:-}" = web ]; then
    packages="cmake python3 emscripten chromium firefox-esr webkit2gtk-driver xvfb"
    command -v npm >/dev/null 2>&1 || packages="$packages npm"
fi

# The Windows build and its tests only when asked (`install-deps.sh windows`):
# the cross compiler, wine to run what it makes, NSIS for the installer, zip.
if [ "${1:-}" = windows ]; then
    packages="cmake python3 g++-mingw-w64-x86-64 libz-mingw-w64-dev wine wine64 nsis zip googletest
              dpkg-dev patch make xvfb xdotool x11-apps imagemagick libx11-dev"
fi

missing=""
for p in $packages; do
    if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "ok installed"; then
        missing="$missing $p"
    fi
done
[ -z "$missing" ] && exit 0

echo "installing:$missing"
if [ "$(id -u)" -eq 0 ]; then sudo=""; else sudo="sudo"; fi
$sudo apt-get update -qq
$sudo env DEBIAN_FRONTEND=noninteractive apt-get install -y -qq $missing
