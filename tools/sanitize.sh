#!/usr/bin/env bash
# tools/sanitize.sh [asan|tsan|all]
# Builds everything with clang and runs the whole CTest suite under a virtual
# display: with AddressSanitizer + UndefinedBehaviorSanitizer (asan, in
# build/asan, or TT_ASAN_DIR) and with ThreadSanitizer (tsan, in build/tsan).
# Every object is instrumented, JUCE included; the host tests load the
# instrumented VST3. A report from any instrumented process, the standalone
# and the plug-in inside the host included, fails the run; reports are kept
# in <build dir>/sanitizer-logs. Known reports from JUCE's own code are
# suppressed in tools/sanitizers/, each with its reason.
# TT_STRESS_SECONDS sets how long the host stress test runs (default here 20).
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
which="${1:-all}"
case "$which" in asan | tsan | all) ;; *) echo "usage: $0 [asan|tsan|all]" >&2; exit 2 ;; esac

"$root/tools/install-deps.sh" clang-14 libclang-rt-14-dev llvm-14

export CCACHE_BASEDIR="$root" CCACHE_NOHASHDIR=true
export TT_STRESS_SECONDS="${TT_STRESS_SECONDS:-20}"
symbolizer=/usr/lib/llvm-14/bin/llvm-symbolizer
supp="$root/tools/sanitizers"
# Every test that tools/ctest-run.sh runs a second time, named again at the end
# (tools/test.sh, when it runs this script, names them at its own end too).
if [ -z "${TT_RERUN_LOG:-}" ]; then
    export TT_RERUN_LOG="$root/build/reruns-sanitize.txt"
    mkdir -p "$root/build"
    : >"$TT_RERUN_LOG"
fi

# run <name> <build dir> <sanitizer list> [cmake args...]
run() {
    local name="$1" dir="$2" sanitizers="$3"
    shift 3
    echo "== $name: building in $dir"
    cmake -S "$root" -B "$dir" -G Ninja -DCMAKE_BUILD_TYPE=Debug \
        -DCMAKE_C_COMPILER=clang-14 -DCMAKE_CXX_COMPILER=clang++-14 \
        -DTT_SANITIZE="$sanitizers" -DTT_BUILD_TESTS=ON -DTT_BUILD_BENCH=OFF -DTT_WERROR=ON "$@" >/dev/null || return 1
    # (errexit does not reach inside a function called with ||)
    cmake --build "$dir" --parallel "$(nproc)" || return 1

    local logs="$dir/sanitizer-logs"
    rm -rf "$logs"
    mkdir -p "$logs"
    local common="log_path=$logs/report:external_symbolizer_path=$symbolizer"
    export ASAN_OPTIONS="$common:detect_leaks=1:strict_init_order=1:detect_stack_use_after_return=1"
    export LSAN_OPTIONS="$common:suppressions=$supp/lsan.supp:print_suppressions=0"
    export UBSAN_OPTIONS="$common:print_stacktrace=1:halt_on_error=1"
    export TSAN_OPTIONS="$common:suppressions=$supp/tsan.supp:print_suppressions=0:second_deadlock_stack=1:history_size=4"

    # JUCE opens Xlib with dlopen and closes it at shutdown: Xlib's caches, still
    # held by its globals, would then look leaked. Loaded up front, it stays.
    local preload=""
    case "$sanitizers" in *address*) preload="libX11.so.6" ;; esac

    echo "== $name: running the tests"
    local status=0
    (cd "$dir" && xvfb-run -a -s "-screen 0 1280x800x24" \
        "$root/tools/with-window-manager.sh" env LD_PRELOAD="$preload" "$root/tools/ctest-run.sh") || status=$?
    unset ASAN_OPTIONS LSAN_OPTIONS UBSAN_OPTIONS TSAN_OPTIONS

    # Reports of processes whose status no test checks (the standalone) land here too.
    if compgen -G "$logs/report.*" >/dev/null; then
        echo "== $name: sanitizer reports:"
        for f in "$logs"/report.*; do
            echo "---- $f"
            cat "$f"
        done
        status=1
    fi
    [ "$status" -eq 0 ] && echo "== $name: clean" || echo "== $name: FAILED" >&2
    return "$status"
}

status=0
if [ "$which" != tsan ]; then
    run asan "${TT_ASAN_DIR:-$root/build/asan}" address,undefined || status=1
fi
if [ "$which" != asan ]; then
    run tsan "$root/build/tsan" thread || status=1
fi

if [ -s "$TT_RERUN_LOG" ]; then
    echo "== tests run a second time (display tests only):"
    cat "$TT_RERUN_LOG"
fi
exit "$status"
