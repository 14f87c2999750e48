#!/usr/bin/env bash
# Installs what is needed, builds everything (Debug), runs every test under a
# virtual display with a window manager, cross-builds the Windows deliverables
# and tests them under Wine, runs the suite again under AddressSanitizer and
# UndefinedBehaviorSanitizer, then fuzzes the state restore.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
# Every test that tools/ctest-run.sh runs a second time, named again at the end.
export TT_RERUN_LOG="$root/build/reruns.txt"
mkdir -p "$root/build"
: >"$TT_RERUN_LOG"
"$root/tools/install-deps.sh"
TT_CMAKE_ARGS="-DTT_WERROR=ON ${TT_CMAKE_ARGS:-}" "$root/tools/build.sh" Debug "$root/build/debug"

cd "$root/build/debug"
status=0
xvfb-run -a -s "-screen 0 1280x800x24" \
    "$root/tools/with-window-manager.sh" "$root/tools/ctest-run.sh" || status=$?

# The Windows deliverables, cross-built with mingw-w64 and tested under Wine
# (build/windows); it runs even when a test failed before it.
"$root/tools/windows/test.sh" || status=1

# The same suite with AddressSanitizer and UndefinedBehaviorSanitizer (clang,
# in build/asan); it too runs whatever failed before it.
"$root/tools/sanitize.sh" asan || status=1

# Fuzzing of the state restore (clang with sanitizers, in build/fuzz); it runs
# even when a test failed, so that one run reports both.
"$root/tools/fuzz.sh" || status=1

if [ -s "$TT_RERUN_LOG" ]; then
    echo "== tests run a second time (display tests only):"
    cat "$TT_RERUN_LOG"
fi
exit "$status"
