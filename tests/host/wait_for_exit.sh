# Sourced by the standalone smoke tests.
# wait_for_exit <pid>: waits for the program (a child of this shell) to quit,
# for as long as a busy machine needs (at most two minutes); sets exit_status to
# its status, or to "" while it still runs.
wait_for_exit() {
    exit_status=""
    for _ in $(seq 1 240); do
        if ! kill -0 "$1" 2>/dev/null; then
            wait "$1"
            exit_status=$?
            return 0
        fi
        sleep 0.5
    done
}
