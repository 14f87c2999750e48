# Sourced by the standalone smoke tests.
# wait_for_exit <pid>: waits up to 20 s for the program (a child of this shell)
# to quit; sets exit_status to its status, or to "" while it still runs.
wait_for_exit() {
    exit_status=""
    for _ in $(seq 1 40); do
        if ! kill -0 "$1" 2>/dev/null; then
            wait "$1"
            exit_status=$?
            return 0
        fi
        sleep 0.5
    done
}
