# Sourced by the standalone smoke tests.
# wait_for_exit <pid> [window]: waits for the program (a child of this shell)
# to quit, for as long as a busy machine needs (at most two minutes); sets
# exit_status to its status, or to "" while it still runs. Given the program's
# X window, it sets a property of no meaning on it every turn meanwhile: JUCE
# 7.0.5 handles what it has already read from its X connection only when more
# arrives, so a close request read during a paint could otherwise wait there
# for good (a user's moving mouse delivers it).
wait_for_exit() {
    exit_status=""
    for _ in $(seq 1 240); do
        if ! kill -0 "$1" 2>/dev/null; then
            wait "$1"
            exit_status=$?
            return 0
        fi
        [ -z "${2:-}" ] || xprop -id "$2" -f TT_TEST_NUDGE 8s -set TT_TEST_NUDGE 1 >/dev/null 2>&1 || true
        sleep 0.5
    done
}
