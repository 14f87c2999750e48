#!/usr/bin/env bash
# The Debian packages the Windows build and its Wine tests need, on top of the
# Linux ones. Only calls apt when something is missing.
set -euo pipefail
root="$(cd "$(dirname "$0")/../.." && pwd)"
exec "$root/tools/install-deps.sh" \
    g++-mingw-w64-x86-64-posix gcc-mingw-w64-x86-64-posix binutils-mingw-w64-x86-64 libz-mingw-w64-dev \
    googletest dpkg-dev wine wine64 xvfb xauth imagemagick x11-utils
