#!/usr/bin/env bash
# tools/fuzz.sh [seconds]
# Builds the state-restore fuzz target with clang, libFuzzer, AddressSanitizer
# and UndefinedBehaviorSanitizer in build/fuzz, and runs it for a bounded time
# (default 60 s, or TT_FUZZ_SECONDS). Fails on a crash, a sanitizer report, a
# state fault or a leak; a failing input is kept in build/fuzz/artifacts.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
seconds="${1:-${TT_FUZZ_SECONDS:-60}}"
dir="$root/build/fuzz"

"$root/tools/install-deps.sh" clang-14 libclang-rt-14-dev llvm-14

export CCACHE_BASEDIR="$root" CCACHE_NOHASHDIR=true
cmake -S "$root" -B "$dir" -G Ninja -DCMAKE_BUILD_TYPE=Debug \
    -DCMAKE_C_COMPILER=clang-14 -DCMAKE_CXX_COMPILER=clang++-14 \
    -DTT_FUZZ=ON -DTT_BUILD_TESTS=OFF -DTT_BUILD_BENCH=OFF >/dev/null
cmake --build "$dir" --parallel "$(nproc)" --target tt_state_fuzz

fuzzer="$dir/tests/fuzz/tt_state_fuzz"
corpus="$dir/corpus"
artifacts="$dir/artifacts"
log="$dir/fuzz.log"
mkdir -p "$corpus" "$artifacts"

symbolizer=/usr/lib/llvm-14/bin/llvm-symbolizer
[ -x "$symbolizer" ] && export ASAN_SYMBOLIZER_PATH="$symbolizer" UBSAN_SYMBOLIZER_PATH="$symbolizer"
export UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1"

# Seeds: the effect's own saved states and a few near misses, written by the
# fuzz program itself so they always match the current build.
if ! TT_FUZZ_SEEDS="$corpus" "$fuzzer" -runs=0 -artifact_prefix="$artifacts/" "$corpus" >"$dir/seeds.log" 2>&1; then
    cat "$dir/seeds.log"
    echo "fuzz: the seed corpus already fails" >&2
    exit 1
fi

status=0
"$fuzzer" -max_total_time="$seconds" -timeout=20 -rss_limit_mb=4096 -max_len=8192 \
    -print_final_stats=1 -artifact_prefix="$artifacts/" "$corpus" >"$log" 2>&1 || status=$?
tail -n 25 "$log"

if [ "$status" -ne 0 ]; then
    echo "fuzz: the state fuzzer failed (status $status); input kept in $artifacts" >&2
    exit 1
fi
if grep -q "Leaked objects detected" "$log"; then
    echo "fuzz: JUCE's leak detector reported leaked objects" >&2
    exit 1
fi
assertions="$(grep -c "JUCE Assertion failure" "$log" || true)"
if [ "$assertions" -gt 0 ]; then
    echo "fuzz: note: $assertions JUCE assertion message(s) in $log, first ones:"
    grep -m 3 "JUCE Assertion failure" "$log"
fi
echo "fuzz: $seconds s of state fuzzing found nothing"
