#!/usr/bin/env sh
# tools/ctest-run.sh: runs the CTest suite of the current build folder in
# parallel (TT_TEST_JOBS jobs, all cores by default).
#
# Only a test labelled "display" may be run once more: one that meets a real X
# server, window manager or audio device, where a loaded machine now and then
# meets a hiccup that is not ours. Such a test that failed is run again alone;
# every rerun is named, with how it went, in the summary here and in the file
# TT_RERUN_LOG names (when set), so that the scripts around this one can name
# it again at the end of their run. Any other failing test fails the run at
# once: a test that passes only when run again is a race or a timing
# assumption to find, not noise.
jobs="${TT_TEST_JOBS:-$(nproc)}"
ctest --output-on-failure --parallel "$jobs" && exit 0

# "<number>:<name>" per failed test; kept, as each rerun writes that file anew.
failed_log="$(mktemp)"
trap 'rm -f "$failed_log"' EXIT
cp Testing/Temporary/LastTestsFailed.log "$failed_log" 2>/dev/null
if [ ! -s "$failed_log" ]; then
    echo "ctest: the run failed before any test did"
    exit 1
fi

# Numbers of the tests labelled "display".
display="$(ctest -N -L '^display$' | sed -n 's/^ *Test *#\([0-9]*\):.*/\1/p' | xargs)"

is_display() {
    for n in $display; do
        [ "$n" = "$1" ] && return 0
    done
    return 1
}

status=0
reruns=""
not_rerun=""
while IFS=: read -r number name; do
    if ! is_display "$number"; then
        not_rerun="$not_rerun
    $name"
        status=1
    fi
done <"$failed_log"

if [ "$status" -ne 0 ]; then
    echo "ctest: FAILED, not run again (no \"display\" label):$not_rerun"
    exit 1
fi

# Every failure met a display: each runs once more, alone.
while IFS=: read -r number name; do
    echo "ctest: running $name once more, alone"
    if ctest -I "$number,$number" --output-on-failure </dev/null; then
        result="passed when run again alone"
    else
        result="failed again"
        status=1
    fi
    reruns="$reruns
    rerun in $(basename "$PWD"): $name: $result"
done <"$failed_log"

echo "ctest: summary of reruns (each one is a finding to look into):$reruns"
[ -n "${TT_RERUN_LOG:-}" ] && printf '%s\n' "$reruns" | sed '/^$/d' >>"$TT_RERUN_LOG"
exit "$status"
