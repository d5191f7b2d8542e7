#!/usr/bin/env bash
# The programs in a real window under Xvfb: chaoplot shows its menu, draws its default graph
# after G, is seen drawing a long plot while it runs, and ends on Esc with status 0; chain2d
# follows a drag of the left button with node 0 and ends the same way, as does string1d whose
# left end follows the pointer; without a display a program says to use --headless. Screens
# are checked in screenshots of the window. All three binaries must be built.
#
#   tests/window/xvfb_test.sh BUILD_DIR [--measure]
#
# --measure also prints the CPU that the chaoplot menu and a running chain2d use over 10 s.
# With XVFB_TEST_KEEP=DIR the screenshots are kept in DIR.
set -u

build=$(cd "${1:-build}" && pwd) || exit 2
measure=${2:-}
tag=xvfb_test
# shellcheck source=../../tools/xvfb_session.sh
source "$(dirname "$0")/../../tools/xvfb_session.sh"
note "Xvfb on $DISPLAY"

# finish_app NAME: waits for the exit (status 0) and the window's disappearance.
finish_app() {
    local name=$1 status=
    for _ in $(seq 100); do
        kill -0 "$app_pid" 2>/dev/null || break
        sleep 0.1
    done
    if kill -0 "$app_pid" 2>/dev/null; then
        fail "$name: still running 10 s after Esc"
        kill "$app_pid"
    fi
    wait "$app_pid"
    status=$?
    app_pid=
    [ "$status" -eq 0 ] || fail "$name: exit status $status, expected 0"
    if xdotool search --name "^$name( - .*)?\$" >/dev/null 2>&1; then
        fail "$name: the window is still there after the exit"
    fi
    if [ -s "$work/$name.stderr" ]; then
        note "$name wrote on stderr:"
        sed 's/^/    /' "$work/$name.stderr"
    fi
}

shot() { import -window "$wid" "$work/$1.png"; }

# screen_area: the 4:3 picture inside the window, black bars aside (sets area_w, area_h and
# its top left corner ox, oy).
screen_area() {
    area_w=$WIDTH area_h=$HEIGHT
    if [ $((WIDTH * 3)) -gt $((HEIGHT * 4)) ]; then area_w=$((HEIGHT * 4 / 3)); else area_h=$((WIDTH * 3 / 4)); fi
    ox=$(((WIDTH - area_w) / 2)) oy=$(((HEIGHT - area_h) / 2))
}

# white_share SHOT X Y W H: the share (0..1) of pure white pixels in the rectangle, given in
# pixels of the emulated screen of size SCREEN_W x SCREEN_H shown 4:3 in the window.
white_share() {
    local file=$1 x=$2 y=$3 w=$4 h=$5 area_w area_h ox oy
    screen_area
    local cx=$((ox + x * area_w / SCREEN_W)) cy=$((oy + y * area_h / SCREEN_H))
    local cw=$((w * area_w / SCREEN_W)) ch=$((h * area_h / SCREEN_H))
    convert "$work/$file.png" -crop "${cw}x${ch}+${cx}+${cy}" +repage \
        -fill black +opaque white -colorspace gray -format '%[fx:mean]' info:
}

# at_least SHARE MIN: SHARE >= MIN.
at_least() { awk -v a="$1" -v b="$2" 'BEGIN { exit !(a >= b) }'; }

# cpu_percent PID SECONDS: share of one core used over the next SECONDS.
cpu_percent() {
    local pid=$1 seconds=$2 hz t0 t1
    hz=$(getconf CLK_TCK)
    t0=$(awk '{ print $14 + $15 }' "/proc/$pid/stat")
    sleep "$seconds"
    t1=$(awk '{ print $14 + $15 }' "/proc/$pid/stat")
    awk -v d=$((t1 - t0)) -v hz="$hz" -v s="$seconds" 'BEGIN { printf "%.2f", 100 * d / hz / s }'
}

test_chaoplot() {
    note "chaoplot"
    start_window chaoplot || return
    SCREEN_W=640 SCREEN_H=480
    shot menu
    # The menu is text on black: something is lit, most is not.
    local lit
    lit=$(convert "$work/menu.png" -colorspace gray -threshold 10% -format '%[fx:mean]' info:)
    at_least "$lit" 0.01 && ! at_least "$lit" 0.5 || fail "chaoplot: the menu does not show (lit $lit)"
    if [ "$measure" = --measure ]; then
        note "chaoplot menu CPU over 10 s: $(cpu_percent "$app_pid" 10)% of a core"
    fi

    title_is chaoplot "chaoplot - waiting for a key"
    xdotool key --delay 100 G
    sleep 3
    shot graph
    # The plot has finished, and waits for a key.
    title_is chaoplot "chaoplot - waiting for a key"
    # The default graph, displacement against time, runs across the whole screen width
    # around the centre line: white in each third, on a screen that is mostly black.
    local third share all
    for third in 0 1 2; do
        share=$(white_share graph $((third * 213)) 120 213 240)
        at_least "$share" 0.001 || fail "chaoplot: no graph in third $third of the screen ($share)"
    done
    all=$(white_share graph 0 0 640 480)
    at_least "$all" 0.3 && fail "chaoplot: the screen is not mostly black ($all)"
    at_least "$all" 0.002 || fail "chaoplot: too little of the graph ($all)"

    # A plot in progress is seen drawing: erase, make the run long (duration 1e7 puts some
    # thousands of time units in each column), plot, and look twice while it runs.
    xdotool key --delay 100 space h 8 1 0 0 0 0 0 0 0 Return g
    sleep 1
    shot live1
    sleep 1.5
    shot live2
    local live1 live2
    live1=$(white_share live1 0 0 640 480)
    live2=$(white_share live2 0 0 640 480)
    at_least "$live1" 0.0005 || fail "chaoplot: nothing drawn 1 s into a long plot ($live1)"
    at_least "$live1" "$live2" && fail "chaoplot: a long plot does not grow on the screen ($live1, then $live2)"
    # Esc ends the run, any key returns to the menu, Esc ends the program.
    xdotool key --delay 200 Escape space Escape
    finish_app chaoplot
}

test_chain2d() {
    note "chain2d"
    start_window chain2d || return
    SCREEN_W=320 SCREEN_H=240
    # With a mouse the chain starts gathered on the centre point: nothing drawn until a drag.
    local ax ay
    area_at() {  # window pixel of screen pixel ($1, $2)
        local area_w area_h ox oy
        screen_area
        ax=$((ox + $1 * area_w / SCREEN_W))
        ay=$((oy + $2 * area_h / SCREEN_H))
    }
    # Drag node 0 from the centre to P1, then to P2, which lies off the line through P1 and
    # the centre (the chain stretches along that line and overshoots its ends).
    area_at 160 120
    local cx=$ax cy=$ay
    area_at 60 50
    xdotool mousemove --window "$wid" "$cx" "$cy" mousedown 1 sleep 0.2 \
        mousemove --window "$wid" "$ax" "$ay" sleep 0.5 mouseup 1
    sleep 0.3
    shot drag1
    area_at 260 60
    xdotool mousemove --window "$wid" "$ax" "$ay" mousedown 1 sleep 0.5 mouseup 1
    sleep 0.3
    shot drag2
    local p1_before p2_before p2_after all_after
    p1_before=$(white_share drag1 55 45 11 11)
    p2_before=$(white_share drag1 250 50 21 21)
    p2_after=$(white_share drag2 255 55 11 11)
    all_after=$(white_share drag2 0 0 320 240)
    at_least "$p1_before" 0.005 || fail "chain2d: no chain at node 0 after the first drag ($p1_before)"
    at_least "$p2_before" 0.0001 && fail "chain2d: white at P2 before node 0 was dragged there"
    at_least "$p2_after" 0.005 || fail "chain2d: no chain at node 0 after the second drag ($p2_after)"
    at_least "$all_after" 0.001 || fail "chain2d: no white lines after the second drag ($all_after)"
    if [ "$measure" = --measure ]; then
        note "chain2d (mouse, chain swinging) CPU over 10 s: $(cpu_percent "$app_pid" 10)% of a core"
    fi
    xdotool key Escape
    finish_app chain2d

    if [ "$measure" = --measure ]; then
        start_window chain2d --no-mouse || return
        note "chain2d --no-mouse CPU over 10 s: $(cpu_percent "$app_pid" 10)% of a core"
        xdotool key Escape
        finish_app chain2d
    fi
}

# time_run NAME [ARGS...]: the CPU of a whole 10-second run as /usr/bin/time reports it.
time_run() {
    local name=$1
    shift
    (cd "$work" && exec /usr/bin/time -f "%U %S %e" -o "$work/time" "$build/$name" "$@" \
        2>/dev/null) &
    local pid=$! wid=
    for _ in $(seq 100); do
        wid=$(xdotool search --onlyvisible --name "^$name( - .*)?\$" 2>/dev/null | head -n1)
        [ -n "$wid" ] && break
        sleep 0.1
    done
    [ -n "$wid" ] || { fail "$name: no window for the timed run"; kill "$pid"; return; }
    xdotool windowfocus --sync "$wid" 2>/dev/null
    sleep 10
    xdotool key Escape
    wait "$pid"
    awk '{ printf "%.2f%% of a core (user %s s, system %s s, elapsed %s s)", 100 * ($1 + $2) / $3, $1, $2, $3 }' "$work/time"
}

# title_is NAME TITLE: the window's title is TITLE.
title_is() {
    local now
    now=$(xdotool getwindowname "$wid" 2>/dev/null)
    [ "$now" = "$2" ] || fail "$1: the title is '$now', expected '$2'"
}

# same_picture A B: the screenshots A and B are the same, pixel for pixel.
same_picture() {
    [ "$(compare -metric AE "$work/$1.png" "$work/$2.png" null: 2>&1)" = 0 ]
}

# A paced endless plot: the title says running and the speed; Alt+Pause holds the picture and
# says paused, Alt+Pause again lets the plot go on; Esc ends it, and the wait for a key after
# it says so.
test_pause() {
    note "chaoplot --speed 1000: title and pause"
    start_window chaoplot --speed 1000 || return
    title_is chaoplot "chaoplot - waiting for a key - 1000 tests/s"
    xdotool key --delay 100 E E G
    sleep 0.5
    title_is chaoplot "chaoplot - running - 1000 tests/s"
    xdotool key alt+Pause
    sleep 0.3
    title_is chaoplot "chaoplot - paused - 1000 tests/s"
    shot paused1
    sleep 1
    shot paused2
    same_picture paused1 paused2 || fail "chaoplot: the plot went on while paused"
    xdotool key alt+Pause
    sleep 1
    title_is chaoplot "chaoplot - running - 1000 tests/s"
    shot resumed
    same_picture paused2 resumed && fail "chaoplot: the plot did not go on after the pause"
    xdotool key Escape
    sleep 0.3
    title_is chaoplot "chaoplot - waiting for a key - 1000 tests/s"
    xdotool key --delay 200 space Escape
    finish_app chaoplot
}

# elapsed NAME ARGS...: seconds a window run takes from start to exit (status 0).
elapsed() {
    local name=$1 start end status
    shift
    start=$(date +%s%N)
    (cd "$work" && exec "$build/$name" "$@" 2>>"$work/$name.stderr")
    status=$?
    end=$(date +%s%N)
    [ "$status" -eq 0 ] || fail "$name $*: exit status $status"
    awk -v ns=$((end - start)) 'BEGIN { printf "%.3f", ns / 1e9 }'
}

# At --speed 1000, 3,000 key tests of a plot take 3 s (within 20 %): the run against the same
# run of one test.
test_speed() {
    note "chaoplot --speed 1000: a plot of 3000 steps"
    local short long took
    short=$(elapsed chaoplot --speed 1000 --keys 'EEG{wait 1}')
    long=$(elapsed chaoplot --speed 1000 --keys 'EEG{wait 3000}')
    took=$(awk -v a="$long" -v b="$short" 'BEGIN { printf "%.3f", a - b }')
    note "3000 key tests at 1000 a second: $took s ($long s against $short s)"
    at_least "$took" 2.4 && ! at_least "$took" 3.6 ||
        fail "chaoplot: 3000 key tests at --speed 1000 took $took s, expected 3 s"
}

# Without a display, or with one nobody serves: one line on stderr that points to
# --headless, and status 2 (not a run on in some invisible fallback window).
test_no_display() {
    local status lines display
    for display in "" ":59999"; do
        env -u WAYLAND_DISPLAY DISPLAY="$display" timeout 20 "$build/chaoplot" </dev/null \
            >/dev/null 2>"$work/nodisplay"
        status=$?
        lines=$(wc -l <"$work/nodisplay")
        [ "$status" -eq 2 ] || fail "display '$display': exit status $status, expected 2"
        [ "$lines" -eq 1 ] && grep -q -- --headless "$work/nodisplay" ||
            fail "display '$display': expected one line suggesting --headless, got: $(cat "$work/nodisplay")"
    done
}

# A window run ended by SIGTERM dies by it, as a headless run does, and writes no screenshot
# as if it had finished. (SIGINT is checked by the suite: a job started in the background
# by a script ignores it from the start.)
test_signal() {
    [ -x "$build/chaoplot" ] || return
    start_window chaoplot --screenshot "$work/signalled.png" || return
    kill -TERM "$app_pid"
    local status
    for _ in $(seq 50); do kill -0 "$app_pid" 2>/dev/null || break; sleep 0.1; done
    kill -0 "$app_pid" 2>/dev/null && { fail "chaoplot: still running 5 s after SIGTERM"; kill -KILL "$app_pid"; }
    wait "$app_pid"
    status=$?
    app_pid=
    [ "$status" -eq $((128 + 15)) ] || fail "chaoplot: exit status $status after SIGTERM, expected 143"
    [ -e "$work/signalled.png" ] && fail "chaoplot: a screenshot written after SIGTERM"
}

test_string1d() {
    note "string1d"
    start_window string1d || return
    SCREEN_W=320 SCREEN_H=240
    # The string lies flat in row 120 until the mouse moves; then its left end follows the
    # pointer's row, no button needed.
    shot flat
    local left_flat high_flat left_moved
    left_flat=$(white_share flat 0 115 10 11)
    high_flat=$(white_share flat 0 35 10 11)
    xdotool mousemove --window "$wid" $((WIDTH / 2)) $((HEIGHT * 40 / 240))
    sleep 0.5
    shot moved
    left_moved=$(white_share moved 0 35 10 11)
    at_least "$left_flat" 0.01 || fail "string1d: no flat string in row 120 ($left_flat)"
    at_least "$high_flat" 0.0001 && fail "string1d: white in row 40 before the mouse moved"
    at_least "$left_moved" 0.005 || fail "string1d: the left end did not follow the mouse to row 40"
    xdotool key Escape
    finish_app string1d
}

test_no_display
test_chaoplot
test_pause
test_speed
test_chain2d
test_string1d
test_signal
if [ "$measure" = --measure ]; then
    note "/usr/bin/time, chaoplot at its menu: $(time_run chaoplot)"
    note "/usr/bin/time, chain2d still (mouse): $(time_run chain2d)"
    note "/usr/bin/time, chain2d swinging (--no-mouse): $(time_run chain2d --no-mouse)"
fi

if [ "$failures" -ne 0 ]; then
    echo "xvfb_test: $failures failure(s)" >&2
    exit 1
fi
note "all window checks passed"
