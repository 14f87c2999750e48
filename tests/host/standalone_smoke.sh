#!/usr/bin/env bash
# standalone_smoke.sh <standalone program> <work folder>
# Starts the standalone program the way a user does (fresh home folder, a JACK
# server when one can be started), checks its window appears, takes a
# screenshot, closes it through the window manager and checks that it quit
# cleanly and saved its settings with a valid plug-in state.
set -uo pipefail

program="$1"
work="$2"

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
log="$work/standalone.log"
shot="$work/standalone.png"

pids=()
cleanup() {
    for p in "${pids[@]}"; do kill "$p" 2>/dev/null; done
    wait 2>/dev/null
}
trap cleanup EXIT

if command -v jackd >/dev/null; then
    # A server of our own name, so that parallel runs do not meet.
    export JACK_DEFAULT_SERVER="tt-smoke-$$"
    jackd --no-realtime -d dummy -r 48000 -p 512 >"$work/jackd.log" 2>&1 &
    pids+=($!)
    sleep 1
fi

"$program" >"$log" 2>&1 &
app=$!

window=""
for _ in $(seq 1 60); do
    kill -0 "$app" 2>/dev/null || { cat "$log"; fail "the program ended before showing its window"; }
    window="$(xdotool search --onlyvisible --name '^Tarnel Tube$' 2>/dev/null | head -n1)"
    [ -n "$window" ] && break
    sleep 0.5
done
[ -n "$window" ] || { kill "$app"; cat "$log"; fail "no window named \"Tarnel Tube\" appeared"; }
echo "window $window: $(xdotool getwindowgeometry "$window" | tr '\n' ' ')"

# Let it paint and play for a moment before the picture.
sleep 2
kill -0 "$app" 2>/dev/null || { cat "$log"; fail "the program died while running"; }
import -window root "$shot" || fail "screenshot failed"
echo "screenshot: $shot"

# With a JACK server up, the program must have opened it and be playing through it.
if [ -n "${JACK_DEFAULT_SERVER:-}" ] && command -v jack_lsp >/dev/null; then
    ports="$(jack_lsp 2>/dev/null | grep '^Tarnel Tube:' | tr '\n' ' ')"
    echo "JACK ports of the program: ${ports:-none}"
    case "$ports" in
        *"Tarnel Tube:out_1"*) ;;
        *) fail "the program did not open the JACK device" ;;
    esac
fi

# The window must show something, not one flat colour.
eval "$(xdotool getwindowgeometry --shell "$window")"
spread="$(convert "$shot" -crop "${WIDTH}x${HEIGHT}+${X}+${Y}" +repage -colorspace Gray -format '%[fx:standard_deviation]' info:)"
echo "picture spread in the window: $spread"
awk -v s="$spread" 'BEGIN { exit !(s > 0.02) }' || fail "the window is a flat colour"

# Close it as a user does; the window manager asks it to close.
xdotool windowactivate --sync "$window" >/dev/null 2>&1
xdotool key --clearmodifiers alt+F4

status=""
for _ in $(seq 1 40); do
    if ! kill -0 "$app" 2>/dev/null; then
        wait "$app"
        status=$?
        break
    fi
    sleep 0.5
done
cat "$log"
[ -n "$status" ] || { kill -9 "$app"; fail "the program did not quit after its window was closed"; }
[ "$status" -eq 0 ] || fail "the program exited with status $status"

settings="$HOME/.config/Tarnel Tube.settings"
[ -s "$settings" ] || fail "no settings written at $settings"

# The saved plug-in state must be the effect's own blob.
python3 - "$settings" <<'EOF' || fail "the settings hold no valid plug-in state"
import sys
import xml.etree.ElementTree as ET

root = ET.parse(sys.argv[1]).getroot()
values = {v.get("name"): v.get("val") for v in root.iter("VALUE")}
encoded = values.get("filterState")
if not encoded:
    sys.exit("no filterState in the settings")

# JUCE's MemoryBlock base-64 form: "<size>.<6-bit digits, least significant bits first>".
table = ".ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+"
size_text, digits = encoded.split(".", 1)
data = bytearray(int(size_text))
for i, ch in enumerate(digits):
    value = table.index(ch)
    for bit in range(6):
        pos = i * 6 + bit
        if pos < len(data) * 8 and value & (1 << bit):
            data[pos >> 3] |= 1 << (pos & 7)

if data[:4] != b"VC2!":
    sys.exit("the state does not start with the XML blob magic")
length = int.from_bytes(data[4:8], "little")
state = ET.fromstring(bytes(data[8:8 + length]).rstrip(b"\0").decode("utf-8"))
if state.tag != "TarnelTube":
    sys.exit("state root is %r" % state.tag)
params = {p.get("id") for p in state.iter("PARAM")}
expected = {"power", "source", "subsource", "input", "load", "tube", "saturation",
            "air", "fatter", "hype", "mix", "output"}
if params != expected:
    sys.exit("state parameters %s" % sorted(params))
print("saved state: program %s, version %s, %d parameters"
      % (state.get("program"), state.get("version"), len(params)))
EOF

echo "PASS"
