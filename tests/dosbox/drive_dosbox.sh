#!/usr/bin/env bash
# DOSBox's half of the VGA cross-check, run by tests/dosbox/run.sh inside an X server of its
# own (xvfb-run): DOSBox runs the DOS programs of WORK/dos one after another, and for each
# case that shows its screen this waits for the program's Cnn.RDY, has DOSBox capture the
# screen (Ctrl+F5, into WORK/capture), keeps the picture as WORK/dosbox/NAME.png and presses
# Enter for the program to go on.
#   drive_dosbox.sh WORK
set -euo pipefail
work=$1
mkdir -p "$work/capture"

# The X server answers before DOSBox opens it (DOSBox gives up at once otherwise).
for ((i = 0; i < 100; ++i)); do
    xdotool getdisplaygeometry >/dev/null 2>&1 && break
    sleep 0.05
done

HOME=$work/home SDL_AUDIODRIVER=dummy dosbox -conf "$work/dosbox.conf" -noconsole -exit \
    >"$work/dosbox.log" 2>&1 &
dosbox=$!

# wait_for TEST SECONDS: polls the test every 50 ms; fails when DOSBox has gone or time is up.
wait_for() {
    local i
    for ((i = 0; i < $2 * 20; ++i)); do
        eval "$1" && return 0
        kill -0 "$dosbox" 2>/dev/null || { echo "dosbox check: DOSBox ended early" >&2; return 1; }
        sleep 0.05
    done
    echo "dosbox check: timed out waiting for: $1" >&2
    return 1
}

window=
while read -r stem name screen; do
    [ "$screen" = screen ] || continue
    wait_for "[ -f '$work/dos/$stem.RDY' ]" 60
    if [ -z "$window" ]; then
        wait_for 'window=$(xdotool search --class dosbox 2>/dev/null | tail -n 1)
                  [ -n "$window" ]' 10
    fi
    sleep 0.3  # a few frames drawn with the program's settings
    before=$(ls "$work/capture" | wc -l)
    xdotool windowfocus "$window" key ctrl+F5
    wait_for "[ \$(ls '$work/capture' | wc -l) -gt $before ]" 10
    sleep 0.2  # the file written whole
    mv "$work/capture/$(ls -t "$work/capture" | head -n 1)" "$work/dosbox/$name.png"
    xdotool windowfocus "$window" key Return
done <"$work/dos/cases.lst"
wait "$dosbox"
