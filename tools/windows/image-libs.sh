#!/usr/bin/env bash
# tools/windows/image-libs.sh <prefix>
# Builds static Windows libpng and libjpeg from Debian's own source packages
# into <prefix> (Debian's JUCE uses the system's copies, and Debian has no
# mingw build of either). Does nothing when the prefix is complete.
set -euo pipefail
root="$(cd "$(dirname "$0")/../.." && pwd)"
prefix="$(realpath -m "$1")"
stamp="$prefix/.complete-1"
[ -f "$stamp" ] && exit 0

work="$prefix.work"
rm -rf "$work" "$prefix"
mkdir -p "$work/apt/lists/partial" "$work/apt/sources.list.d" "$work/src"

# A private apt state with deb-src entries, so the machine's own is left alone.
sed 's/^Types: deb$/Types: deb-src/' /etc/apt/sources.list.d/debian.sources >"$work/apt/sources.list.d/debian.sources"
apt_opts=(-o "Dir::Etc::SourceList=/dev/null" -o "Dir::Etc::SourceParts=$work/apt/sources.list.d"
          -o "Dir::State::Lists=$work/apt/lists" -o "Dir::Cache::pkgcache=" -o "Dir::Cache::srcpkgcache=")
apt-get "${apt_opts[@]}" update -qq

# Some mirrors list a newer version than they hold: newest first until one downloads.
fetch() {
    local name="$1" version
    for version in $(apt-cache "${apt_opts[@]}" showsrc "$name" | sed -n 's/^Version: //p' | sort -rV | uniq); do
        (cd "$work/src" && apt-get "${apt_opts[@]}" source -qq "$name=$version" >/dev/null 2>&1) && return 0
    done
    echo "could not fetch the source package $name" >&2
    return 1
}
fetch libpng1.6
fetch libjpeg-turbo

toolchain="$root/cmake/mingw-w64-x86_64.cmake"
mingw=/usr/x86_64-w64-mingw32
jobs="$(nproc)"

png_src="$(find "$work/src" -maxdepth 1 -type d -name 'libpng1.6-*' | head -1)"
cmake -S "$png_src" -B "$work/png" -G Ninja -DCMAKE_TOOLCHAIN_FILE="$toolchain" -DCMAKE_BUILD_TYPE=Release \
    -DCMAKE_INSTALL_PREFIX="$prefix" -DPNG_SHARED=OFF -DPNG_STATIC=ON -DPNG_TESTS=OFF -DPNG_EXECUTABLES=OFF \
    -DPNG_FRAMEWORK=OFF -DSKIP_INSTALL_PROGRAMS=ON -DSKIP_INSTALL_FILES=ON \
    -DZLIB_INCLUDE_DIR="$mingw/include" -DZLIB_LIBRARY="$mingw/lib/libz.a" >"$work/png.log"
cmake --build "$work/png" --parallel "$jobs" --target install >>"$work/png.log"

jpeg_src="$(find "$work/src" -maxdepth 1 -type d -name 'libjpeg-turbo-*' | head -1)"
cmake -S "$jpeg_src" -B "$work/jpeg" -G Ninja -DCMAKE_TOOLCHAIN_FILE="$toolchain" -DCMAKE_BUILD_TYPE=Release \
    -DCMAKE_INSTALL_PREFIX="$prefix" -DENABLE_SHARED=OFF -DENABLE_STATIC=ON -DWITH_SIMD=OFF -DWITH_TURBOJPEG=OFF \
    >"$work/jpeg.log"
cmake --build "$work/jpeg" --parallel "$jobs" --target install >>"$work/jpeg.log"

# JUCE defines JPEG_INTERNALS and so also needs the library's internal header.
cp "$jpeg_src/jpegint.h" "$prefix/include/"
# JUCE includes jpeglib.h inside a namespace after windows.h; jconfig.h then
# skips its typedef of boolean (rpcndr.h has one at global scope). Same type: keep it.
sed -i 's|^#ifndef __RPCNDR_H__.*|#if 1 /* always: the same type as rpcndr.h'"'"'s */|' "$prefix/include/jconfig.h"
! grep -q __RPCNDR_H__ "$prefix/include/jconfig.h"

rm -rf "$work"
touch "$stamp"
