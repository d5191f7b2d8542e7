#!/usr/bin/env bash
# The VGA cross-check: every case of tests/dosbox/cases.txt and cases_*.txt run as a DOS
# program (nasm, .COM) in DOSBox under Xvfb (drive_dosbox.sh, which also captures the
# screens), and through the platform's verbs (BUILD/tests/dosbox/dosbox_platform_side), then
# the two dumps compared byte for byte and the screens pixel for pixel (crosscheck.py compare).
#   bash tests/dosbox/run.sh BUILD
# Needs dosbox, nasm, xvfb, xdotool and python3. Scratch files go
# to BUILD/dosbox/; the list of cases that differ on our side to BUILD/dosbox/differences.txt.
# Fails on any difference on our side that tests/dosbox/expected_differences.txt does not
# list, and on a listed one that has gone.
set -euo pipefail

if [ $# -ne 1 ]; then
    echo "usage: bash tests/dosbox/run.sh BUILD" >&2
    exit 2
fi
here=$(cd "$(dirname "$0")" && pwd)
build=$(cd "$1" && pwd)
side=$build/tests/dosbox/dosbox_platform_side
for tool in dosbox nasm xvfb-run xdotool python3; do
    command -v "$tool" >/dev/null || {
        echo "dosbox check: $tool is missing (apt-get install dosbox nasm xvfb xdotool python3)" >&2
        exit 1
    }
done
[ -x "$side" ] || { echo "dosbox check: $side is not built" >&2; exit 1; }

work=$build/dosbox
rm -rf "$work"
mkdir -p "$work/dos" "$work/dosbox" "$work/ours" "$work/home"
start=$(date +%s)
# One list of every case: cases.txt, then the files of a subject each (cases_*.txt).
cases=$work/cases.txt
python3 "$here/crosscheck.py" join "$here" "$cases"

# The DOS programs, one per case (Cnn.COM writes Cnn.OUT).
python3 "$here/crosscheck.py" gen "$cases" "$work/dos"
while read -r stem name screen; do
    nasm -f bin -o "$work/dos/$stem.COM" "$work/dos/$stem.asm"
done <"$work/dos/cases.lst"

# Plain VGA, the interpreting core, no sound, no extended memory: the DOS programs run one
# after another and DOSBox leaves at the end of [autoexec].
{
    cat <<CONF
[sdl]
fullscreen=false
output=surface
autolock=false
[dosbox]
machine=vgaonly
memsize=16
captures=$work/capture
[render]
frameskip=0
aspect=false
scaler=none
[cpu]
core=normal
cputype=386
cycles=max
[mixer]
nosound=true
[sblaster]
sbtype=none
[gus]
gus=false
[speaker]
pcspeaker=false
tandy=off
disney=false
[midi]
mpu401=none
mididevice=none
[serial]
serial1=disabled
serial2=disabled
[dos]
xms=false
ems=false
umb=false
[autoexec]
mount c "$work/dos"
c:
CONF
    while read -r stem name screen; do echo "$stem.COM"; done <"$work/dos/cases.lst"
    echo "exit"
} >"$work/dosbox.conf"

# DOSBox keeps its own settings under $HOME: a scratch one. The whole run is bounded, so that
# a program that hangs the emulator cannot hang CI. An X server that would not start, or
# whose display DOSBox could not open (drive_dosbox.sh waits for it to answer first), is
# tried again, on another display number taken at random, four times at most; any other
# failure is final.
drive() {
    rm -rf "$work/capture" "$work"/dosbox/*.png "$work"/dos/*.OUT "$work"/dos/*.RDY \
        "$work/dosbox.log"
    timeout 300 xvfb-run -n $((200 + RANDOM % 9000)) -s "-screen 0 1024x768x24" \
        bash "$here/drive_dosbox.sh" "$work" >"$work/drive.log" 2>&1
}
driven=0
for attempt in 1 2 3 4 5; do
    if drive; then
        driven=1
        break
    fi
    grep -qs "Couldn't open X11 display" "$work/dosbox.log" ||
        grep -qs "Xvfb failed to start" "$work/drive.log" || break
    echo "dosbox check: no X display for DOSBox, again ($attempt)" >&2
done
if [ $driven = 0 ]; then
    cat "$work/drive.log" >&2
    echo "dosbox check: DOSBox failed or timed out (log: $work/dosbox.log)" >&2
    tail -n 20 "$work/dosbox.log" >&2
    exit 1
fi
while read -r stem name screen; do
    [ -f "$work/dos/$stem.OUT" ] && mv "$work/dos/$stem.OUT" "$work/dosbox/$name.bin"
done <"$work/dos/cases.lst"

"$side" "$cases" "$work/ours"

status=0
python3 "$here/crosscheck.py" compare "$cases" "$work/dosbox" "$work/ours" \
    "$here/dosbox_deviations.txt" "$here/expected_differences.txt" "$work/differences.txt" ||
    status=$?
echo "dosbox check: $(($(date +%s) - start)) s;" \
    "cases that differ on our side: $work/differences.txt"
exit $status
