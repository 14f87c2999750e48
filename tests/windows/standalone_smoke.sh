#!/usr/bin/env bash
# standalone_smoke.sh <Tarnel Tube.exe> <work folder>
# Under Wine, with WINE, WINESERVER, WINEPREFIX and a display set (see
# tools/windows/test.sh): starts the Windows program as a user does, checks
# that its window shows the face, takes a screenshot, asks it to close, and checks that it quit
# cleanly and saved a valid plug-in state in %APPDATA%, and that its update
# check kept its files in %APPDATA%\Halvern\Updates. A second start must take
# up an edited saved state and save it again.
set -uo pipefail
program="$1"
work="$2"
here="$(cd "$(dirname "$0")" && pwd)"
. "$here/../host/wait_for_exit.sh"
state_tool="$here/../host/standalone_state.py"

fail() { echo "FAIL: $*"; exit 1; }
[ -f "$program" ] || fail "no program at $program"
rm -rf "$work"
mkdir -p "$work"

appdata="$("$WINE" winepath -u 'C:\users' 2>/dev/null)"
appdata="$(find "$appdata" -mindepth 3 -maxdepth 3 -path '*/AppData/Roaming' | head -n1)"
[ -d "$appdata" ] || fail "no %APPDATA% folder in the Wine prefix"
settings="$appdata/Tarnel Tube/Tarnel Tube.settings"
updates="$appdata/Halvern/Updates"
rm -rf "$settings" "$appdata/Halvern"

# The update check goes to a closed local port, but its files stay where a user's are.
export HALVERN_UPDATE_FEED="http://127.0.0.1:9/feed.json"
unset HALVERN_UPDATE_DIR

app=""
cleanup() { [ -n "$app" ] && kill -9 "$app" 2>/dev/null; wait 2>/dev/null; }
trap cleanup EXIT

# run_once <name> [screenshot] [file]: with a file, the program runs until it has written it.
run_once() {
    local name="$1" shot="${2:-}" awaited="${3:-}" log="$work/$1.log" line="" status=""
    "$WINE" "$program" >"$log" 2>&1 &
    app=$!
    for _ in $(seq 1 120); do
        kill -0 "$app" 2>/dev/null || { cat "$log"; fail "$name: the program ended before showing its window"; }
        # The main window, not its small helper windows of the same name.
        line="$(xwininfo -root -tree 2>/dev/null | grep '"Tarnel Tube": ' \
            | awk '{ for (i = 1; i <= NF; ++i) if ($i ~ /^[0-9]+x[0-9]+[+-]/) { split($i, g, "x"); if (g[1] + 0 >= 1000) { print; exit } } }')"
        [ -n "$line" ] && break
        sleep 0.5
    done
    [ -n "$line" ] || { cat "$log"; fail "$name: no window named \"Tarnel Tube\" appeared"; }
    local geometry
    geometry="$(sed -E 's/.* ([0-9]+x[0-9]+)[+-][0-9]+[+-][0-9]+ +\+([0-9]+)\+([0-9]+).*/\1+\2+\3/' <<<"$line")"
    echo "$name: window $geometry"

    if [ -n "$shot" ]; then
        # Once it has painted (a busy machine takes a while; at most a minute).
        local spread
        for _ in $(seq 1 120); do
            import -window root "$shot" || fail "screenshot failed"
            spread="$(convert "$shot" -crop "$geometry" +repage -colorspace Gray -format '%[fx:standard_deviation]' info:)"
            awk -v s="$spread" 'BEGIN { exit !(s > 0.02) }' && break
            sleep 0.5
        done
        echo "$name: screenshot $shot"
        echo "$name: picture spread in the window: $spread"
        awk -v s="$spread" 'BEGIN { exit !(s > 0.02) }' || fail "$name: the window is a flat colour"
        local w="${geometry%%x*}" rest="${geometry#*x}"
        local h="${rest%%+*}"
        [ "$w" -ge 1200 ] && [ "$h" -ge 560 ] || fail "$name: the window ($w x $h) is smaller than the face"
    fi

    if [ -n "$awaited" ]; then
        for _ in $(seq 1 120); do
            [ -s "$awaited" ] && break
            sleep 0.5
        done
    fi

    kill -0 "$app" 2>/dev/null || { cat "$log"; fail "$name: the program died while running"; }

    # Close it as a user's close button does: Windows sends the window WM_CLOSE.
    "$WINE" taskkill /im "Tarnel Tube.exe" >/dev/null 2>&1
    wait_for_exit "$app"
    status="$exit_status"
    [ -n "$status" ] || { cat "$log"; fail "$name: the program did not quit after it was asked to close"; }
    app=""
    [ "$status" -eq 0 ] || { cat "$log"; fail "$name: the program exited with status $status"; }
    [ -s "$settings" ] || fail "$name: no settings written at $settings"
}

run_once first "$work/standalone.png" "$updates/feed.json"
python3 "$state_tool" check "$settings" || fail "the settings hold no valid plug-in state"

[ -s "$updates/feed.json" ] || fail "the update check left no feed.json in $updates"
echo "update files: $(ls "$updates" | xargs)"

python3 "$state_tool" edit "$settings" || fail "could not edit the saved state"
run_once second
python3 "$state_tool" edited "$settings" || fail "the saved state did not survive a restart"
echo "PASS"
