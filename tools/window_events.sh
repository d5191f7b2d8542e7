#!/usr/bin/env bash
# The window resized, minimised, unmapped and closed while each program runs, under Xvfb with
# xdotool. For every program, twice: once ended by Esc afterwards (exit status 0 expected),
# once by destroying its window from outside (xdotool windowclose), which must end the
# process within 5 s without a signal or a sanitizer report, with status 0 or the host-failure
# status 3 and its one line. At last the X server itself goes away under a running program:
# status 3 and one line. Run it on a sanitizer build to have the window host's paths checked
# by AddressSanitizer too.
#
#   tools/window_events.sh BUILD_DIR
set -u

build=$(cd "${1:-build}" && pwd) || exit 2
tag=window_events
# shellcheck source=xvfb_session.sh
source "$(dirname "$0")/xvfb_session.sh"

alive() { kill -0 "$app_pid" 2>/dev/null; }

# abuse NAME: sizes below the minimum, far beyond the screen and odd, then minimise, unmap
# and map again; the program must live through all of it and still show its screen (chain2d
# with a mouse keeps its chain gathered on one point until a drag, a black screen).
abuse() {
    local name=$1 size
    for size in "1 1" "5000 4000" "32767 32767" "641 17" "17 641" "320 240" "1280 960" "960 720"; do
        # shellcheck disable=SC2086
        xdotool windowsize "$wid" $size 2>/dev/null
        sleep 0.25
        alive || { fail "$name: gone after windowsize $size"; return 1; }
    done
    xdotool windowminimize "$wid" 2>/dev/null
    sleep 0.4
    xdotool windowunmap "$wid" 2>/dev/null
    sleep 0.6
    alive || { fail "$name: gone while minimised and unmapped"; return 1; }
    xdotool windowmap "$wid" 2>/dev/null
    sleep 0.5
    alive || { fail "$name: gone after being mapped again"; return 1; }
    [ "$name" = chain2d ] && return 0
    # A loaded machine may take a while to work through the queued resizes (one of them to
    # the 16384-pixel cap) before the picture is drawn again: look for up to 10 s.
    local lit tries
    for tries in $(seq 20); do
        import -window "$wid" "$work/$name.png" 2>/dev/null
        lit=$(convert "$work/$name.png" -colorspace gray -format '%[fx:mean]' info: 2>/dev/null)
        awk -v l="${lit:-0}" 'BEGIN { exit !(l > 0) }' && return 0
        sleep 0.5
    done
    fail "$name: black window after the map (still black after $tries looks)"
}

# finish NAME HOW: waits up to 5 s for the exit; prints the status.
finish() {
    local name=$1 how=$2 status
    for _ in $(seq 50); do alive || break; sleep 0.1; done
    if alive; then
        fail "$name: still running 5 s after $how"
        kill "$app_pid"
    fi
    wait "$app_pid"
    status=$?
    app_pid=
    note "$name after $how: exit status $status"
    [ "$status" -lt 128 ] || fail "$name: ended by signal $((status - 128)) after $how"
    if grep -q "ERROR: [A-Za-z]*Sanitizer\|Sanitizer has encountered\|runtime error" "$work/$name.stderr"; then
        fail "$name: sanitizer report after $how"
        cat "$work/$name.stderr" >&2
    fi
    last_status=$status
}

# The run each program is in while its window is abused: chaoplot plots the phase graph,
# which goes on until Esc; the chain programs run their frames.
begin_run() {
    case $1 in
        chaoplot) xdotool key --window "$wid" --delay 100 e e g ;;
        *) ;;
    esac
    sleep 0.5
}
end_by_esc() {
    case $1 in
        chaoplot) xdotool key --window "$wid" --delay 200 Escape space Escape ;;
        *) xdotool key --window "$wid" Escape ;;
    esac
}

for name in chaoplot chain2d string1d; do
    start_window "$name" || continue
    begin_run "$name"
    abuse "$name"
    xdotool windowfocus "$wid" 2>/dev/null
    end_by_esc "$name"
    finish "$name" "Esc"
    [ "$last_status" -eq 0 ] || fail "$name: Esc after the abuse gave status $last_status"

    start_window "$name" || continue
    begin_run "$name"
    abuse "$name"
    xdotool windowclose "$wid" 2>/dev/null
    finish "$name" "windowclose"
    # The first request that names the destroyed window fails, and the host ends the run with
    # status 3. Which request that is depends on where the program was when the window went,
    # and with it whether the server says BadWindow or BadDrawable.
    if [ "$last_status" -ne 0 ] && { [ "$last_status" -ne 3 ] ||
        ! grep -q "^$name: the X server refused a request of the window: Bad\(Window\|Drawable\)" \
            "$work/$name.stderr"; }; then
        fail "$name: status $last_status after windowclose without the X error that explains it"
        cat "$work/$name.stderr" >&2
    fi
done

# The X server goes away under a running plot: the lost connection is the host's failure.
if start_window chaoplot; then
    begin_run chaoplot
    kill "$xvfb_pid"
    wait "$xvfb_pid" 2>/dev/null
    xvfb_pid=
    finish chaoplot "the X server's end"
    [ "$last_status" -eq 3 ] || fail "chaoplot: status $last_status when the X server went away"
    grep -v "Sanitizer\|runtime error" "$work/chaoplot.stderr" >"$work/lost"
    [ "$(wc -l <"$work/lost")" -eq 1 ] && grep -q "^chaoplot: lost the connection to the X server$" "$work/lost" ||
        fail "chaoplot: expected one line on the lost X connection, got: $(cat "$work/chaoplot.stderr")"
fi

if [ "$failures" -ne 0 ]; then
    echo "window_events: $failures failure(s)" >&2
    exit 1
fi
note "all checks passed"
