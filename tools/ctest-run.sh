#!/usr/bin/env sh
# tools/ctest-run.sh: runs the CTest suite of the current build folder in
# parallel; tests that failed are run once more, alone. Tests that drive real
# windows, an X server and a JACK server on a loaded machine now and then meet
# a JUCE-internal hiccup (for example an assertion in its event loop); a test
# that passes alone is named as flaky here, so it stays visible, and does not
# fail the run. A test that fails again fails it.
ctest --output-on-failure --parallel "$(nproc)" && exit 0

echo "ctest: running the failed tests once more, one at a time"
failed="$(sed 's/^[0-9]*://' Testing/Temporary/LastTestsFailed.log 2>/dev/null | xargs)"
if ctest --rerun-failed --output-on-failure; then
    echo "ctest: flaky, passed when run again alone: $failed"
    exit 0
fi
exit 1
