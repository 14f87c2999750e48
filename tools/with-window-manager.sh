#!/usr/bin/env sh
# tools/with-window-manager.sh <command> [args...]
# Starts openbox on the display DISPLAY names (a bare X server kills the first
# top-level window of a program) and runs the command once openbox manages the
# screen, however long a busy machine takes to start it; openbox ends with the
# command, whose status this script returns.
openbox >/dev/null 2>&1 &
wm=$!

# A window manager announces itself on the root window once it has taken the screen.
tries=0
until xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q 'window id'; do
    tries=$((tries + 1))
    if ! kill -0 "$wm" 2>/dev/null || [ "$tries" -gt 2400 ]; then
        echo "with-window-manager: openbox did not take the screen" >&2
        kill "$wm" 2>/dev/null
        exit 1
    fi
    sleep 0.05
done

"$@"
status=$?
kill "$wm" 2>/dev/null
wait "$wm" 2>/dev/null
exit "$status"
