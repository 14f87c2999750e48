#!/usr/bin/env bash
# tools/build.sh <build-type> <build-dir> [cmake targets...]
# Configures (once) and builds with Ninja; ccache is shared between build folders.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
type="${1:-Debug}"; dir="${2:-$root/build/debug}"; shift 2 || true

export CCACHE_BASEDIR="$root" CCACHE_NOHASHDIR=true
cmake -S "$root" -B "$dir" -G Ninja -DCMAKE_BUILD_TYPE="$type" ${TT_CMAKE_ARGS:-} >/dev/null
if (($#)); then
    cmake --build "$dir" --parallel "$(nproc)" --target "$@"
else
    cmake --build "$dir" --parallel "$(nproc)"
fi
