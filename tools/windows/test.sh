#!/usr/bin/env bash
# tools/windows/test.sh: builds the Windows deliverables and test programs
# (tools/windows/build.sh), then runs them under Wine on a virtual display:
# the update checker's tests, the VST3 host tests against the Windows VST3,
# and the standalone program's start, look and close. A fresh Wine prefix and
# home folder in build/windows-wine each run; audio goes to ALSA's null device.
set -euo pipefail
root="$(cd "$(dirname "$0")/../.." && pwd)"

if [ -z "${TT_WINDOWS_TEST_INNER:-}" ]; then
    "$root/tools/windows/build.sh"
    work="$root/build/windows-wine"
    rm -rf "$work"
    mkdir -p "$work/home"
    printf 'pcm.!default { type null }\nctl.!default { type null }\n' >"$work/home/.asoundrc"
    export HOME="$work/home" WINEPREFIX="$work/prefix" WINEARCH=win64 WINEDEBUG=-all \
        WINEDLLOVERRIDES="mscoree,mshtml=" TT_WINDOWS_TEST_INNER=1
    # Wine draws through X: without a display a program can pass and then crash at exit.
    exec xvfb-run -a -s "-screen 0 1920x1080x24" "$0" "$@"
fi

export WINE=/usr/lib/wine/wine64 WINESERVER=/usr/lib/wine/wineserver
bin="$root/build/windows"
"$WINE" wineboot --init >/dev/null 2>&1
"$WINESERVER" -w

passed=0 failed=0
# gtest <label> <program> [args...]: a GoogleTest program; its counts are added up.
gtest() {
    local label="$1" log="$HOME/$1.log" status=0
    shift
    echo "== $label"
    # Paths in the programs are this machine's; Wine finds them on drive Z:, the current one.
    (cd "$bin" && "$WINE" "$@") >"$log" 2>&1 || status=$?
    grep -E '^\[  (FAILED|PASSED|SKIPPED) |^\[==========\]|editor picture|Failure$' "$log" || true
    local ok bad
    ok="$(sed -n 's/^\[  PASSED  \] \([0-9]*\) test.*/\1/p' "$log" | tail -n1)"
    bad="$(sed -n 's/^\[  FAILED  \] \([0-9]*\) test.*/\1/p' "$log" | tail -n1)"
    passed=$((passed + ${ok:-0})) failed=$((failed + ${bad:-0}))
    if [ "$status" -ne 0 ] && [ -z "$bad" ]; then
        echo "$label: exited with status $status"; tail -n 30 "$log"; failed=$((failed + 1))
    fi
}

# Not run on Windows; causes seen under Wine with WINEDEBUG=+wininet,+winsock:
# - ClosingDuringAHangingRequest: Wine's InternetCloseHandle does not end an
#   HttpEndRequest blocked in recv, and Wine ignores the session's receive
#   timeout (a FIXME stub; the socket gets SO_RCVTIMEO 0), so the join gives
#   up after its 10 s. Windows documents that closing the handle ends pending calls.
# - ADrippingFeed: Wine's InternetReadFile keeps reading until the 8 KiB buffer
#   is full (41 s at 200 bytes a second) and closing the handle does not stop it.
open_on_windows="FeedCheck.ClosingDuringAHangingRequestEndsQuietly:FeedCheck.ADrippingFeedIsAbandonedAtTheDeadline"
echo "not run (open on Windows): ${open_on_windows//:/ }"
gtest update "$bin/tests/update/tt_update_tests.exe" "--gtest_filter=-$open_on_windows"
gtest host "$bin/tests/host/tt_host_tests_artefacts/Release/tt_host_tests.exe"

echo "== standalone"
if "$root/tests/windows/standalone_smoke.sh" \
    "$bin/targets/TarnelTube_artefacts/Release/Standalone/Tarnel Tube.exe" "$bin/standalone-smoke"; then
    passed=$((passed + 1))
else
    failed=$((failed + 1))
fi

"$WINESERVER" -k 2>/dev/null || true
echo "windows: $passed passed, $failed failed"
[ "$failed" -eq 0 ]
