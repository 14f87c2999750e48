#!/usr/bin/env bash
# standalone_smoke.sh <standalone program> <work folder>
# Starts the standalone program the way a user does (fresh home folder, a JACK
# server when one can be started), checks that its window appears and that it
# plays through JACK, takes a screenshot, closes it through the window manager
# and checks that it quit cleanly and saved a valid plug-in state. A second
# start must take up an edited saved state and save it again; with JACK up,
# it also gets a tone on its inputs, and its input meter's needle must rise
# with it and fall back when the tone stops.
set -uo pipefail

program="$1"
work="$2"
here="$(cd "$(dirname "$0")" && pwd)"
. "$here/wait_for_exit.sh"

# Without a display, provide one with a window manager (a bare X server kills
# the first top-level window).
if [ -z "${DISPLAY:-}" ]; then
    exec xvfb-run -a -s "-screen 0 1280x800x24" "$here/../../tools/with-window-manager.sh" "$0" "$@"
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
tone=""
cleanup() {
    [ -n "$tone" ] && kill "$tone" 2>/dev/null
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
    for _ in $(seq 1 240); do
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

# The editor's design size and its input meter's dial on it.
face_w=1200 face_h=560
meter_crop="153x90+117+139"

# face_origin <window>: sets face_x, face_y, the screen position of the editor,
# which fills the window's width inside an even border and sits at its bottom
# (the title bar and any notice are above it).
face_origin() {
    local X Y WIDTH HEIGHT SCREEN WINDOW border
    eval "$(xdotool getwindowgeometry --shell "$1")"
    [ "$WIDTH" -ge "$face_w" ] && [ "$HEIGHT" -ge "$face_h" ] ||
        fail "the window (${WIDTH}x${HEIGHT}) is smaller than the editor's ${face_w}x${face_h}"
    border=$(((WIDTH - face_w) / 2))
    face_x=$((X + border)) face_y=$((Y + HEIGHT - border - face_h))
}

# wait_for_layout <window>: waits until the window holds the editor and keeps
# its geometry from one look to the next; the program and the window manager
# size it at their own pace, which a busy machine slows (at most a minute).
wait_for_layout() {
    local X Y WIDTH HEIGHT SCREEN WINDOW last="" now=""
    for _ in $(seq 1 120); do
        eval "$(xdotool getwindowgeometry --shell "$1")"
        now="${WIDTH}x${HEIGHT}+${X}+${Y}"
        [ "$WIDTH" -ge "$face_w" ] && [ "$HEIGHT" -ge "$face_h" ] && [ "$now" = "$last" ] && return 0
        last="$now"
        sleep 0.5
    done
}

# face_shot <out.png>: the editor's face as the screen shows it now.
face_shot() {
    import -window root "$work/screen.png" || fail "screenshot failed"
    convert "$work/screen.png" -crop "${face_w}x${face_h}+${face_x}+${face_y}" +repage "$1" ||
        fail "could not crop $1"
}

# meter_pixels_changed <a.png> <b.png>: how many pixels of the input meter differ.
meter_pixels_changed() {
    convert "$1" -crop "$meter_crop" +repage "$work/meter-a.png" &&
        convert "$2" -crop "$meter_crop" +repage "$work/meter-b.png" || fail "could not crop the meter"
    compare -metric AE -fuzz 10% "$work/meter-a.png" "$work/meter-b.png" null: 2>&1 | cut -d' ' -f1
}

# shot_until_meter <out.png> <test> <count>: takes face shots into out.png until
# the count of input meter pixels changed from face-silent.png passes the test
# ("-ge", "-le"); sets `changed`. The needle moves at the program's pace, which a
# busy machine slows, so this waits for it (at most a minute, for a needle that
# never gets there).
shot_until_meter() {
    for _ in $(seq 1 120); do
        face_shot "$1"
        changed="$(meter_pixels_changed "$work/face-silent.png" "$1")"
        [ "$changed" "$2" "$3" ] && return 0
        sleep 0.5
    done
}

# check_meters <name> <window>: silence, then a JACK tone on the program's
# inputs, then silence again; the input needle must rest, rise, and fall back.
check_meters() {
    local name="$1" changed inputs=""
    face_origin "$2"

    for _ in $(seq 1 120); do
        inputs="$(jack_lsp 2>/dev/null | grep '^Tarnel Tube:in_' | xargs)"
        [ -n "$inputs" ] && break
        sleep 0.5
    done
    [ -n "$inputs" ] || fail "$name: the program has no JACK inputs"

    face_shot "$work/face-silent.png"
    sleep 0.5
    face_shot "$work/face-silent-again.png"
    changed="$(meter_pixels_changed "$work/face-silent.png" "$work/face-silent-again.png")"
    echo "$name: input meter pixels changed in silence: $changed"
    [ "$changed" -le 10 ] || fail "$name: the input meter moves without a signal"

    # The JACK example client plays a steady sine on its two outputs.
    jack_simple_client tt-tone >"$work/tone.log" 2>&1 &
    tone=$!
    for _ in $(seq 1 240); do
        jack_lsp 2>/dev/null | grep -q '^tt-tone:output2$' && break
        sleep 0.25
    done
    jack_connect tt-tone:output1 "Tarnel Tube:in_1" || fail "$name: could not connect the tone"
    case "$inputs" in *"Tarnel Tube:in_2"*) jack_connect tt-tone:output2 "Tarnel Tube:in_2" ;; esac
    echo "$name: the tone goes to: $(jack_lsp -c tt-tone:output1 | tail -n +2 | xargs)"
    shot_until_meter "$work/face-tone.png" -ge 60
    echo "$name: input meter pixels changed by the tone: $changed"
    [ "$changed" -ge 60 ] || fail "$name: the input needle did not move with a tone on the inputs"

    kill "$tone"
    wait "$tone" 2>/dev/null
    tone=""
    shot_until_meter "$work/face-after-tone.png" -le 10
    echo "$name: input meter pixels still changed after the tone: $changed"
    [ "$changed" -le 10 ] || fail "$name: the input needle did not fall back when the tone stopped"

    convert "$work/face-silent.png" -crop "$meter_crop" +repage -scale 200% "$work/meter-silent.png"
    convert "$work/face-tone.png" -crop "$meter_crop" +repage -scale 200% "$work/meter-tone.png"
    echo "$name: faces $work/face-silent.png, $work/face-tone.png; meters $work/meter-silent.png, $work/meter-tone.png"
}

# run_once <name> [screenshot] [meters]: one start, look and close of the program.
run_once() {
    local name="$1" shot="${2:-}" meters="${3:-}" log="$work/$1.log" window="" status=""

    "$program" >"$log" 2>&1 &
    app=$!

    for _ in $(seq 1 120); do
        kill -0 "$app" 2>/dev/null || { cat "$log"; fail "$name: the program ended before showing its window"; }
        window="$(xdotool search --onlyvisible --name '^Tarnel Tube$' 2>/dev/null | head -n1)"
        [ -n "$window" ] && break
        sleep 0.5
    done
    [ -n "$window" ] || { cat "$log"; fail "$name: no window named \"Tarnel Tube\" appeared"; }
    wait_for_layout "$window"
    echo "$name: window $window, $(xdotool getwindowgeometry "$window" | tail -n1 | xargs)"

    # With a JACK server up, the program must open it and play through it (a
    # loaded machine may take a while).
    if [ -n "$jack" ] && command -v jack_lsp >/dev/null; then
        local ports=""
        for _ in $(seq 1 120); do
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

    # The window must show something, not one flat colour, once it has painted
    # (a busy machine takes a while; at most a minute).
    local X Y WIDTH HEIGHT SCREEN WINDOW spread screen="${shot:-$work/$name-screen.png}"
    eval "$(xdotool getwindowgeometry --shell "$window")"
    for _ in $(seq 1 120); do
        import -window root "$screen" || fail "screenshot failed"
        spread="$(convert "$screen" -crop "${WIDTH}x${HEIGHT}+${X}+${Y}" +repage -colorspace Gray \
                  -format '%[fx:standard_deviation]' info:)"
        awk -v s="$spread" 'BEGIN { exit !(s > 0.02) }' && break
        sleep 0.5
    done
    echo "$name: picture spread in the window: $spread"
    awk -v s="$spread" 'BEGIN { exit !(s > 0.02) }' || fail "$name: the window is a flat colour"

    if [ -n "$shot" ]; then
        echo "$name: screenshot $shot"
        face_origin "$window"
        convert "$shot" -crop "${face_w}x${face_h}+${face_x}+${face_y}" +repage "$work/face.png" ||
            fail "could not crop the face"
        echo "$name: face $work/face.png"
    fi

    if [ -n "$meters" ]; then
        if [ -n "$jack" ]; then
            check_meters "$name" "$window"
        else
            echo "note: $name: no JACK server, so no signal for the meters"
        fi
    fi

    kill -0 "$app" 2>/dev/null || { cat "$log"; fail "$name: the program died while running"; }

    # Close it as a user does; the window manager asks it to close.
    xdotool windowactivate --sync "$window" >/dev/null 2>&1
    xdotool key --clearmodifiers alt+F4

    wait_for_exit "$app" "$window"
    status="$exit_status"
    cat "$log"
    [ -n "$status" ] || fail "$name: the program did not quit after its window was closed"
    app=""
    [ "$status" -eq 0 ] || fail "$name: the program exited with status $status"
    [ -s "$settings" ] || fail "$name: no settings written at $settings"
}

run_once first "$work/standalone.png"
python3 "$here/standalone_state.py" check "$settings" || fail "the settings hold no valid plug-in state"

python3 "$here/standalone_state.py" edit "$settings" || fail "could not edit the saved state"
# The user unticks "Mute audio input" in the audio settings; the program keeps
# that with its settings.
python3 - "$settings" <<'EOF' || fail "could not unmute the input in the settings"
import sys
import xml.etree.ElementTree as ET
tree = ET.parse(sys.argv[1])
root = tree.getroot()
entry = next((v for v in root.iter("VALUE") if v.get("name") == "shouldMuteInput"), None)
if entry is None:
    entry = ET.SubElement(root, "VALUE", name="shouldMuteInput")
entry.set("val", "0")
tree.write(sys.argv[1], encoding="UTF-8", xml_declaration=True)
EOF
run_once second "" meters
python3 "$here/standalone_state.py" edited "$settings" || fail "the saved state did not survive a restart"

echo "PASS"
