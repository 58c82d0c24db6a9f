#!/bin/sh
# Cross-builds SDL 1.2 and SDL_image 1.2 (with libpng, libjpeg-turbo, libtiff
# and libwebp linked into it, and zlib from Debian's mingw package) for 64-bit
# Windows, into a cache outside the tree that later builds reuse.
#
#   tools/windows/deps.sh CACHE [SOURCES]
#
# CACHE is the cache's root folder; the libraries go into CACHE/<key>/prefix,
# where the key changes with the pins (sources.txt), this script, the SDL
# patch and the compiler, and the path of that prefix is the last line
# printed. SOURCES is an optional folder holding SDL_image's pinned tarball;
# without it, or when it lacks the tarball, the tarball already kept in the
# cache is used, and failing that the pinned commit is fetched from upstream.
# Debian's source packages come from the machine's own archive through a
# private apt state (nothing of the system's apt set-up is changed).
set -eu

here=$(cd "$(dirname "$0")" && pwd)
cache=${1:?usage: deps.sh CACHE [SOURCES]}
given=${2:-}
host=x86_64-w64-mingw32
jobs=$(nproc 2>/dev/null || echo 2)

mkdir -p "$cache"
cache=$(cd "$cache" && pwd)
key=$(cat "$here/sources.txt" "$here/deps.sh" "$here/sdl-surface-size.patch" |
      { cat; $host-gcc --version; } | sha256sum | cut -c1-16)
prefix=$cache/$key/prefix
# One build of a key at a time: another clone's build started meanwhile
# waits for this one, then uses what it made.
exec 9>"$cache/$key.lock"
flock 9
if [ -f "$cache/$key/complete" ]; then
    echo "$prefix"
    exit 0
fi

say() { echo "windows deps: $*" >&2; }
fail() { say "$*"; exit 1; }

# The pins, one line each: kind name version sha256.
pin() { awk -v n="$1" '$1 !~ /^#/ && $2 == n { print $'"$2"' }' "$here/sources.txt"; }

work=$cache/$key/work
rm -rf "$work" "$prefix"
mkdir -p "$work/src" "$prefix" "$cache/sources"

# Debian's source packages, through an apt state of our own.
apt_dir=$work/apt
mkdir -p "$apt_dir/lists/partial" "$apt_dir/cache"
keyring=/usr/share/keyrings/debian-archive-keyring.gpg
for suite in bookworm bookworm-updates; do
    echo "deb-src [signed-by=$keyring] http://deb.debian.org/debian $suite main"
done >"$apt_dir/sources.list"
echo "deb-src [signed-by=$keyring] http://deb.debian.org/debian-security bookworm-security main" \
    >>"$apt_dir/sources.list"
apt_opts="-o Dir::State::Lists=$apt_dir/lists -o Dir::Etc::SourceList=$apt_dir/sources.list
          -o Dir::Etc::SourceParts=/nonexistent -o Dir::Cache=$apt_dir/cache -qq
          -o APT::Sandbox::User=$(id -un)"

debian_source() { # name -> unpacked into $work/src/name
    name=$1
    version=$(pin "$name" 3)
    sum=$(pin "$name" 4)
    dsc_version=${version#*:}
    dsc=${name}_${dsc_version}.dsc
    if ! (cd "$cache/sources" && echo "$sum  $dsc" | sha256sum -c --status 2>/dev/null); then
        if [ ! -f "$apt_dir/updated" ]; then
            say "reading Debian's source index"
            # shellcheck disable=SC2086
            apt-get $apt_opts update >&2 || fail "apt-get update failed"
            touch "$apt_dir/updated"
        fi
        say "fetching $name $version"
        # shellcheck disable=SC2086
        (cd "$cache/sources" && apt-get $apt_opts source --download-only "$name=$version" >&2) ||
            fail "cannot fetch the source of $name $version from Debian's archive"
        (cd "$cache/sources" && echo "$sum  $dsc" | sha256sum -c --status) ||
            fail "$dsc does not have its pinned SHA-256 ($sum)"
    fi
    # dpkg-source checks every tarball against the checksums in the .dsc.
    (cd "$work" && dpkg-source -q -x "$cache/sources/$dsc" "src/$name" >&2) ||
        fail "cannot unpack $dsc"
}

sdl_image_source() {
    tarball=$(pin SDL_image-1.2-2ffb2e3e.tar.gz 2)
    commit=$(pin "$tarball" 3)
    sum=$(pin "$tarball" 4)
    kept=$cache/sources/$tarball
    if [ -n "$given" ] && [ -f "$given/$tarball" ]; then
        echo "$sum  $given/$tarball" | sha256sum -c --status ||
            fail "$given/$tarball does not have its pinned SHA-256 ($sum)"
        cp "$given/$tarball" "$kept.part" && mv "$kept.part" "$kept"
    fi
    mkdir -p "$work/src/SDL_image"
    if [ -f "$kept" ] && echo "$sum  $kept" | sha256sum -c --status; then
        tar -xzf "$kept" -C "$work/src/SDL_image" --strip-components=1
        return
    fi
    say "no $tarball given (WINDOWS_SOURCES); fetching commit $commit from upstream"
    (cd "$work/src/SDL_image" && git init -q &&
        git fetch -q --depth 1 https://github.com/libsdl-org/SDL_image.git "$commit" &&
        git checkout -q FETCH_HEAD && [ "$(git rev-parse HEAD)" = "$commit" ]) >&2 ||
        fail "cannot fetch SDL_image at $commit: give its tarball with WINDOWS_SOURCES=FOLDER"
}

log=$work/build.log
step() { # title, then the command: its output goes to the log, shown on failure
    title=$1
    shift
    say "$title"
    if ! "$@" >>"$log" 2>&1; then
        tail -n 40 "$log" >&2
        fail "$title failed (the whole log: $log)"
    fi
}

export PKG_CONFIG_LIBDIR="$prefix/lib/pkgconfig"
export PKG_CONFIG_PATH=
export CPPFLAGS="-I$prefix/include"
export LDFLAGS="-L$prefix/lib"
export CFLAGS="-O2"
configure_opts="--host=$host --prefix=$prefix --disable-dependency-tracking"

# zlib: Debian's mingw build, copied into the prefix so that one folder holds all.
zlib=/usr/$host
mkdir -p "$prefix/include" "$prefix/lib/pkgconfig" "$prefix/bin"
cp "$zlib/include/zlib.h" "$zlib/include/zconf.h" "$prefix/include/"
cp "$zlib/lib/libz.a" "$prefix/lib/"
cat >"$prefix/lib/pkgconfig/zlib.pc" <<EOF
prefix=$prefix
libdir=\${prefix}/lib
includedir=\${prefix}/include
Name: zlib
Description: zlib compression library
Version: 1.2.13
Libs: -L\${libdir} -lz
Cflags: -I\${includedir}
EOF

debian_source libsdl1.2
debian_source libpng1.6
debian_source libjpeg-turbo
debian_source tiff
debian_source libwebp
sdl_image_source

# SDL 1.2: a DLL (the LGPL lets players put in their own), with the one fix
# the game needs of it: a surface whose size overflows SDL's int is refused.
cd "$work/src/libsdl1.2"
step "patching SDL" patch -p1 -i "$here/sdl-surface-size.patch"
step "configuring SDL" ./configure $configure_opts --disable-static --enable-shared \
    --disable-directx --disable-audio --disable-cdrom --disable-joystick
step "building SDL" make -j"$jobs"
step "installing SDL" make install
# SDL's own sdl-config and sdl.pc are wrong for Windows: they rename main for
# every program that includes SDL.h but do not link the entry that calls
# it. The game links its own entry (Source/platform/windows/entry.c, named
# in Source/entry/CMakeLists.txt).
sed -i 's/ -Dmain=SDL_main//' "$prefix/bin/sdl-config" "$prefix/lib/pkgconfig/sdl.pc"

# The image libraries: static, linked into SDL_image.dll.
cd "$work/src/libpng1.6"
step "configuring libpng" ./configure $configure_opts --disable-shared --enable-static
step "building libpng" make -j"$jobs"
step "installing libpng" make install

# CMake projects, cross-built with the same settings.
cmake_cross() { # what, then its own options
    what=$1
    shift
    mkdir -p build-windows
    step "configuring $what" cmake -S . -B build-windows -DCMAKE_SYSTEM_NAME=Windows \
        -DCMAKE_SYSTEM_PROCESSOR=AMD64 -DCMAKE_C_COMPILER=$host-gcc -DCMAKE_CXX_COMPILER=$host-g++ \
        -DCMAKE_RC_COMPILER=$host-windres -DCMAKE_FIND_ROOT_PATH="$prefix;/usr/$host" \
        -DCMAKE_FIND_ROOT_PATH_MODE_PROGRAM=NEVER -DCMAKE_FIND_ROOT_PATH_MODE_LIBRARY=ONLY \
        -DCMAKE_FIND_ROOT_PATH_MODE_INCLUDE=ONLY -DCMAKE_INSTALL_PREFIX="$prefix" \
        -DCMAKE_BUILD_TYPE=Release -DBUILD_SHARED_LIBS=OFF "$@"
    step "building $what" cmake --build build-windows --parallel "$jobs"
    step "installing $what" cmake --install build-windows
}

cd "$work/src/libjpeg-turbo"
cmake_cross libjpeg-turbo -DENABLE_SHARED=OFF -DENABLE_STATIC=ON -DWITH_SIMD=OFF \
    -DWITH_TURBOJPEG=OFF

# libtiff with its zlib and JPEG codecs (those SDL_image's TIFF files use).
cd "$work/src/tiff"
cmake_cross libtiff -Dtiff-tools=OFF -Dtiff-tests=OFF -Dtiff-contrib=OFF -Dtiff-docs=OFF \
    -Dcxx=OFF -Dwebp=OFF -Dzstd=OFF -Dlzma=OFF -Djbig=OFF -Dlerc=OFF -Dlibdeflate=OFF \
    -Djpeg=ON -Dzlib=ON -DZLIB_LIBRARY="$prefix/lib/libz.a" -DZLIB_INCLUDE_DIR="$prefix/include"

cd "$work/src/libwebp"
step "configuring libwebp" ./configure $configure_opts --disable-shared --enable-static \
    --disable-libwebpmux --disable-libwebpdemux --disable-gl --disable-sdl --disable-png \
    --disable-jpeg --disable-tiff --disable-gif --disable-wic
step "building libwebp" make -j"$jobs"
step "installing libwebp" make install

# SDL_image: a DLL that holds every decoder, linked, not loaded by name.
cd "$work/src/SDL_image"
step "configuring SDL_image" ./configure $configure_opts --disable-static --enable-shared \
    --with-sdl-prefix="$prefix" --disable-sdltest \
    --enable-png --disable-png-shared --enable-jpg --disable-jpg-shared \
    --enable-tif --disable-tif-shared --enable-webp --disable-webp-shared \
    LIBS="-ltiff -ljpeg -lz"
# (its sample viewer, showimage, is left out: it has no WinMain to start from)
step "building SDL_image" make -j"$jobs" noinst_PROGRAMS=
step "installing SDL_image" make install noinst_PROGRAMS=

# The licences the programs ship with, one file a library.
mkdir -p "$prefix/licences"
src=$work/src
cp "$src/libsdl1.2/COPYING" "$prefix/licences/SDL.txt"
cp "$src/SDL_image/COPYING" "$prefix/licences/SDL_image.txt"
cp "$src/libpng1.6/LICENSE" "$prefix/licences/libpng.txt"
cat "$src/libjpeg-turbo/LICENSE.md" "$src/libjpeg-turbo/README.ijg" \
    >"$prefix/licences/libjpeg-turbo.txt"
cp "$src/tiff/LICENSE.md" "$prefix/licences/libtiff.txt"
cat "$src/libwebp/COPYING" "$src/libwebp/PATENTS" >"$prefix/licences/libwebp.txt"
cp /usr/share/doc/libz-mingw-w64-dev/copyright "$prefix/licences/zlib.txt"

for dll in SDL.dll SDL_image.dll; do
    [ -f "$prefix/bin/$dll" ] || fail "$dll was not built"
done
rm -rf "$work"
touch "$cache/$key/complete"
say "done: $prefix"
echo "$prefix"
