#!/usr/bin/env bash
# The pictures of the user's guide (docs/guide.md), each the screenshot of one headless run of
# a program, so that they are remade in one command and always show what the programs draw;
# and the Lab's figures (lab_*.png), each one vortrel-lab run. Headless runs keep a virtual
# clock and the Lab's runs are the same bytes on any number of threads, so every run gives
# the same picture byte for byte each time: given a reference folder, the pictures made are
# compared with it, and a picture that differs, is missing there or is no longer made fails
# the check.
#
# The Lab's full-size figures take minutes; each is also made with a smaller size and fewer
# periods, as lab_check/NAME.png, in seconds. --quick leaves the full-size ones out (they must
# still be in the reference folder) and checks the lab_check ones: the test does that, so a
# change to what the Lab computes or draws fails it until the figures are remade.
#
#   bash tools/pictures.sh [--quick] BUILD_DIR OUT_DIR [REFERENCE_DIR]
#
# bash tools/pictures.sh build docs/pictures                   remakes every picture
# bash tools/pictures.sh build /tmp/p docs/pictures            makes them all apart and compares
# bash tools/pictures.sh --quick build /tmp/p docs/pictures    the same, the Lab small (the test)
#
# Status 0 when every picture was made (and matches), 1 otherwise, 2 for bad arguments.
#
#   bash tools/pictures.sh --page SITE OUT_DIR [REFERENCE_DIR]
#
# makes the guide's pictures of the web page instead (docs/page-pictures/: the built site in
# headless Chromium as a phone, a tablet and a laptop show it; tools/page_pictures.js). A
# browser's screenshot is not the same byte for byte each time, so they are held to what is:
# each one made, at its device's size, not blank; and so is each in REFERENCE_DIR.
# bash tools/pictures.sh --page build-web docs/page-pictures   remakes them in place
set -u

if [ "${1:-}" = --page ]; then
    [ $# -ge 3 ] || { echo "usage: bash tools/pictures.sh --page SITE OUT_DIR [REFERENCE_DIR]" >&2; exit 2; }
    here=$(cd "$(dirname "$0")" && pwd)
    [ -f "$2/index.html" ] || { echo "pictures: $2 holds no built page (make web)" >&2; exit 2; }
    [ -d "$here/../tests/web/node_modules/puppeteer-core" ] ||
        (cd "$here/../tests/web" && npm ci --no-audit --no-fund --loglevel=error) || exit 2
    node "$here/page_pictures.js" "$2" "$3" || exit 1
    [ -z "${4:-}" ] || node "$here/page_pictures.js" --check "$4" || exit 1
    exit 0
fi

quick=0
[ "${1:-}" != --quick ] || { quick=1; shift; }
build=${1:?build folder (holding chaoplot, chain2d, string1d and vortrel-lab)}
out=${2:?folder for the pictures}
reference=${3:-}
for program in chaoplot chain2d string1d vortrel-lab; do
    [ -x "$build/$program" ] || { echo "pictures: $build/$program is not built" >&2; exit 2; }
done
command -v convert >/dev/null ||
    { echo "pictures: convert (imagemagick) is not installed" >&2; exit 2; }
[ -z "$reference" ] || [ -d "$reference" ] || {
    echo "pictures: no reference folder $reference" >&2
    exit 2
}
mkdir -p "$out/lab_check" || exit 2

failures=0
made=()
fail() {
    echo "pictures: $*" >&2
    failures=$((failures + 1))
}

# picture NAME PROGRAM HOST-OPTIONS...: one headless run, its screen at the end as NAME.png.
# An old picture of the name is removed first, so a run that writes nothing cannot pass.
picture() {
    local name=$1 program=$2 status
    shift 2
    rm -f "$out/$name.png"
    "$build/$program" --headless "$@" --screenshot "$out/$name.png" </dev/null >/dev/null \
        2>"$out/$name.stderr"
    status=$?
    if [ "$status" -ne 0 ]; then
        fail "$name: $program exited with status $status: $(head -c 300 "$out/$name.stderr")"
    elif [ ! -s "$out/$name.png" ]; then
        fail "$name: $program wrote no picture"
    fi
    rm -f "$out/$name.stderr"
    made+=("$name")
}

# enlarged NAME: NAME_enlarged.png, the part of NAME.png around its lit pixels, for a picture
# of so few of them that it looks black: a 160x120 crop centred on them, each pixel grown to
# 3x3 and the whole doubled (nearest neighbour), in a grey frame. No date or time goes into the file, so it is
# the same byte for byte every time, like the screenshots.
enlarged() {
    local name=$1 box w h x y
    rm -f "$out/${name}_enlarged.png"
    made+=("${name}_enlarged")
    [ -s "$out/$name.png" ] || return
    box=$(convert "$out/$name.png" -format '%@' info:)  # WxH+X+Y of the lit pixels
    read -r w h x y <<<"${box//[x+]/ }"
    x=$((x + w / 2 - 80)) y=$((y + h / 2 - 60))
    x=$((x < 0 ? 0 : x > 480 ? 480 : x)) y=$((y < 0 ? 0 : y > 360 ? 360 : y))
    convert "$out/$name.png" -crop "160x120+$x+$y" +repage -morphology Dilate Square:1 \
        -sample 200% -bordercolor gray50 -border 1 -strip -define png:exclude-chunks=date,time "$out/${name}_enlarged.png" ||
        fail "${name}_enlarged: convert failed"
}

# ---- chaoplot: the menu and the five graphs with the menu's defaults ----
picture menu chaoplot
picture displacement chaoplot --keys 'G'
picture velocity chaoplot --keys 'EG'
# The endless graphs are pictured after a fixed number of key tests (one a step).
picture phase chaoplot --keys 'EEG{wait 200000}'
picture poincare chaoplot --keys 'EEEG{wait 2000000}'
picture bifurcation chaoplot --keys 'EEEEG'

# ---- chaoplot: what the parameters show ----
# The chaotic attractor of the quartic well at F = 7.5, some 40,000 drive cycles.
picture chaotic chaoplot --keys '57.5{Enter}EEEG{wait 2000000}'
# The default sweep with its transient skipped (t0 = 300), taller and sharper. A sweep polls
# the keyboard once a step in every column, more often than the host's patience of 1,000,000
# key tests, so the wait holds the end of the script back until the sweep is done.
picture bifurcation_settled chaoplot \
    --keys '7300{Enter}A1{Enter}B0.000001{Enter}EEEEG{wait 1000000000}'
# F from 0 to 12: windows of period 3, period doubling and bands of chaos.
picture bifurcation_wide chaoplot \
    --keys '512{Enter}7500{Enter}8100{Enter}B0.000001{Enter}EEEEG{wait 1000000000}'
# Period 1, 2 and 4 in phase space, one colour each (red F = 4.6, yellow 5, green 5.27), from
# t = 800 on; Esc ends each endless plot and the space after it returns to the menu.
picture period_doubling chaoplot --keys \
    '54.6{Enter}7800{Enter}93{Enter}A6{Enter}B0.0000001{Enter}CCCCCEEG{wait 3000000}{Esc} '\
'55{Enter}CCCCCCCCCCG{wait 3000000}{Esc} 55.27{Enter}CCCCG{wait 3000000}'
# The Poincaré section at F = 4.6, 5 and 5.27 from t = 800 on: period 1, 2 and 4, so the
# section is 1, 2 and 4 points (1 to 5 lit pixels) and looks black; each is shown enlarged too.
for section in 1:4.6 2:5 4:5.27; do
    picture "period${section%%:*}" chaoplot \
        --keys "5${section#*:}{Enter}7800{Enter}92{Enter}B0.0000001{Enter}EEEG{wait 3000000}"
    enlarged "period${section%%:*}"
done
# The cubic well driven out over its barrier: against time, and in phase space, where the
# endless plot ends by itself once the state has overflowed.
picture escape_time chaoplot --keys 'D60.85{Enter}50.058{Enter}8100{Enter}A1.5{Enter}G'
picture escape chaoplot --keys 'D60.85{Enter}50.058{Enter}91.5{Enter}A1.5{Enter}EEG'

# ---- the chain programs ----
# chain2d: right end put down at (280, 200), then the left end swung round a circle.
picture chain2d chain2d --frames 131 --mouse \
'1:320,120,0;5:560,200,2;10:320,100,1;14:312,124,1;18:291,145,1;22:259,160,1;26:220,168,1;'\
'30:178,168,1;34:139,160,1;38:107,144,1;42:86,123,1;46:80,99,1;50:87,75,1;54:108,54,1;'\
'58:141,38,1;62:180,30,1;66:222,31,1;70:261,39,1;74:293,55,1;78:313,77,1;82:319,101,1;'\
'86:312,125,1;90:290,145,1;94:257,161,1;98:218,169,1;102:176,168,1;106:137,159,1;'\
'110:106,143,1;114:86,122,1;118:80,98,1;122:88,74,1;126:110,53,1;130:142,38,1'
# chain2d with no mouse: the start's disturbance, 40 frames on.
picture chain2d_mouseless chain2d --frames 40
# string1d: the left end raised and lowered over 16 frames sends a pulse along the string,
# which comes back upside down from the fixed right end.
string_pulse='1:0,120,0;12:0,89,0;14:0,63,0;16:0,46,0;18:0,40,0;20:0,46,0;22:0,63,0;'\
'24:0,89,0;26:0,120,0'
picture string1d string1d --frames 50 --mouse "$string_pulse"
picture string1d_reflected string1d --frames 130 --mouse "$string_pulse"

# ---- vortrel-lab: the Lab's figures (the guide's Lab chapter) ----
# lab NAME ARGS... --check CHECK-ARGS...: the run ARGS as NAME.png, and with CHECK-ARGS after
# them (later options win) as lab_check/NAME.png. The run's other files (its numbers, some
# hundred megabytes for a big figure) are written to a scratch folder and dropped; the
# description is in the PNG's text chunks.
lab_scratch=$(mktemp -d "${TMPDIR:-/tmp}/pictures-lab.XXXXXX") || exit 2
trap 'rm -rf "$lab_scratch"' EXIT
lab_run() {  # lab_run FILE ARGS...
    local file=$1 status start=$SECONDS
    shift
    rm -f "$out/$file.png"
    "$build/vortrel-lab" "$@" --out "$lab_scratch/run" </dev/null >/dev/null 2>"$lab_scratch/stderr"
    status=$?
    if [ "$status" -ne 0 ]; then
        fail "$file: vortrel-lab exited with status $status: $(tail -c 300 "$lab_scratch/stderr")"
    elif [ ! -s "$lab_scratch/run.png" ] || ! mv "$lab_scratch/run.png" "$out/$file.png"; then
        fail "$file: vortrel-lab wrote no picture, or it could not be moved to $out"
    else
        # The full-size figures take a while: say how long each took.
        [[ $file == lab_check/* ]] || echo "pictures: $file.png in $((SECONDS - start)) s" >&2
    fi
    rm -f "$lab_scratch"/run.*
    made+=("$file")
}
skipped=()
lab() {
    local name=$1 args=()
    shift
    while [ "$1" != --check ]; do args+=("$1"); shift; done
    shift
    if [ "$quick" -eq 1 ]; then
        skipped+=("$name")
    else
        lab_run "$name" "${args[@]}"
    fi
    lab_run "lab_check/$name" "${args[@]}" "$@"
}
# An orbit diagram of F from 0 to 12, two starts a column.
lab lab_orbit orbit --from 0 --to 12 --width 3840 --height 2160 --transient 300 --samples 500 \
    --starts 2 --rtol 1e-10 --atol 1e-10 \
    --check --width 384 --height 216 --transient 100 --samples 50
# The Ueda section (b = 0.05, F = 7.5, w = 1): 16 starts of 125,000 drive periods each.
lab lab_section section --starts 16 --transient 100 --samples 125000 --width 2000 --height 2000 \
    --check --starts 4 --samples 2000 --width 200 --height 200
# The largest Lyapunov exponent over F and w.
lab lab_plane plane --width 480 --height 360 --transient 100 --samples 100 \
    --check --width 48 --height 36 --transient 40 --samples 40
# The cubic well near its resonance: two attractors and the escape.
lab lab_basin basin --well cubic --b 0.05 --F 0.04 --w 0.85 --xlo -1.2 --xhi 1.3 --ylo -1 \
    --yhi 1 --width 1000 --height 800 \
    --check --width 100 --height 80

if [ -n "$reference" ]; then
    for name in "${skipped[@]}"; do
        [ -f "$reference/$name.png" ] || fail "$name.png (not made with --quick) is missing from $reference"
    done
    for name in "${made[@]}"; do
        if [ ! -f "$reference/$name.png" ]; then
            fail "$name.png is made but missing from $reference"
        elif [ -f "$out/$name.png" ] && ! cmp -s "$out/$name.png" "$reference/$name.png"; then
            fail "$name.png differs from $reference/$name.png (remake with: bash tools/pictures.sh $build $reference)"
        fi
    done
    for file in "$reference"/*.png "$reference"/lab_check/*.png; do
        [ -e "$file" ] || continue
        name=${file#"$reference"/}
        name=${name%.png}
        [[ " ${made[*]} ${skipped[*]} " == *" $name "* ]] ||
            fail "$file is no longer made by this script"
    done
fi

[ "$failures" -eq 0 ] || { echo "pictures: $failures failed" >&2; exit 1; }
echo "pictures: ${#made[@]} made in $out${reference:+, all as in $reference}" \
    "${skipped[*]:+(not made: ${skipped[*]})}"
