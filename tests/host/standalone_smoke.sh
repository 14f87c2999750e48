#!/usr/bin/env bash
# standalone_smoke.sh <standalone program> <work folder>
# Starts the standalone program the way a user does (fresh home folder, a JACK
# server when one can be started), checks that its window appears and that it
# plays through JACK, takes a screenshot, closes it through the window manager
# and checks that it quit cleanly and saved a valid plug-in state. A second
# start must take up an edited saved state and save it again.
set -uo pipefail

program="$1"
work="$2"
here="$(cd "$(dirname "$0")" && pwd)"

# Without a display, provide one with a window manager (a bare X server kills
# the first top-level window).
if [ -z "${DISPLAY:-}" ]; then
    exec xvfb-run -a -s "-screen 0 1280x800x24" \
        sh -c 'openbox >/dev/null 2>&1 & sleep 1; "$0" "$@"' "$0" "$@"
fi

fail() { echo "FAIL: $*"; exit 1; }

[ -x "$program" ] || fail "no standalone program at $program"
rm -rf "$work"
mkdir -p "$work/home"
export HOME="$work/home"
# The editor's update check stays on this machine: its files in the work
# folder, its feed on a closed local port.
export HALVERN_UPDATE_DIR="$work/updates" HALVERN_UPDATE_FEED="http://127.0.0.1:9/feed.json"
settings="$HOME/.config/Tarnel Tube.settings"

jack=""
app=""
cleanup() {
    [ -n "$app" ] && kill -9 "$app" 2>/dev/null
    [ -n "$jack" ] && kill "$jack" 2>/dev/null
    wait 2>/dev/null
}
trap cleanup EXIT

if command -v jackd >/dev/null; then
    # A server of our own name, so that parallel runs do not meet.
    # Clients must not start a server of their own.
    export JACK_DEFAULT_SERVER="tt-smoke-$$" JACK_NO_START_SERVER=1
    jackd --no-realtime -d dummy -r 48000 -p 512 >"$work/jackd.log" 2>&1 &
    jack=$!
    for _ in $(seq 1 40); do
        jack_lsp >/dev/null 2>&1 && break
        sleep 0.25
    done
    if ! jack_lsp >/dev/null 2>&1; then
        echo "note: the JACK server did not come up; the program runs without a device"
        cat "$work/jackd.log"
        kill "$jack" 2>/dev/null
        jack=""
    fi
fi

# run_once <name> [screenshot]: one start, look and close of the program.
run_once() {
    local name="$1" shot="${2:-}" log="$work/$1.log" window="" status=""

    "$program" >"$log" 2>&1 &
    app=$!

    for _ in $(seq 1 60); do
        kill -0 "$app" 2>/dev/null || { cat "$log"; fail "$name: the program ended before showing its window"; }
        window="$(xdotool search --onlyvisible --name '^Tarnel Tube$' 2>/dev/null | head -n1)"
        [ -n "$window" ] && break
        sleep 0.5
    done
    [ -n "$window" ] || { cat "$log"; fail "$name: no window named \"Tarnel Tube\" appeared"; }
    echo "$name: window $window, $(xdotool getwindowgeometry "$window" | tail -n1 | xargs)"

    # Let it paint and play for a moment.
    sleep 2
    kill -0 "$app" 2>/dev/null || { cat "$log"; fail "$name: the program died while running"; }

    # With a JACK server up, the program must open it and play through it (a
    # loaded machine may take a while).
    if [ -n "$jack" ] && command -v jack_lsp >/dev/null; then
        local ports=""
        for _ in $(seq 1 30); do
            ports="$(jack_lsp 2>/dev/null | grep '^Tarnel Tube:' | xargs)"
            case "$ports" in *"Tarnel Tube:out_1"*) break ;; esac
            sleep 0.5
        done
        echo "$name: JACK ports of the program: ${ports:-none}"
        case "$ports" in
            *"Tarnel Tube:out_1"*) ;;
            *) cat "$log"; fail "$name: the program did not open the JACK device" ;;
        esac
    fi

    if [ -n "$shot" ]; then
        import -window root "$shot" || fail "screenshot failed"
        echo "$name: screenshot $shot"
        # The window must show something, not one flat colour.
        local X Y WIDTH HEIGHT SCREEN WINDOW spread
        eval "$(xdotool getwindowgeometry --shell "$window")"
        spread="$(convert "$shot" -crop "${WIDTH}x${HEIGHT}+${X}+${Y}" +repage -colorspace Gray \
                  -format '%[fx:standard_deviation]' info:)"
        echo "$name: picture spread in the window: $spread"
        awk -v s="$spread" 'BEGIN { exit !(s > 0.02) }' || fail "$name: the window is a flat colour"
    fi

    # Close it as a user does; the window manager asks it to close.
    xdotool windowactivate --sync "$window" >/dev/null 2>&1
    xdotool key --clearmodifiers alt+F4

    for _ in $(seq 1 40); do
        if ! kill -0 "$app" 2>/dev/null; then
            wait "$app"
            status=$?
            break
        fi
        sleep 0.5
    done
    cat "$log"
    [ -n "$status" ] || fail "$name: the program did not quit after its window was closed"
    app=""
    [ "$status" -eq 0 ] || fail "$name: the program exited with status $status"
    [ -s "$settings" ] || fail "$name: no settings written at $settings"
}

run_once first "$work/standalone.png"
python3 "$here/standalone_state.py" check "$settings" || fail "the settings hold no valid plug-in state"

python3 "$here/standalone_state.py" edit "$settings" || fail "could not edit the saved state"
run_once second
python3 "$here/standalone_state.py" edited "$settings" || fail "the saved state did not survive a restart"

echo "PASS"
