#!/usr/bin/env bash
# The Lab's orbit diagram against the numpy version of it (bench/numpy_orbit.py: classical
# RK4 over all the columns at once, a constant step) at equal accuracy, in turns:
#
#   bash bench/lab_vs_numpy.sh BUILD [TOLERANCE] [ROUNDS]     (1e-11, 3 rounds)
#
# 1. Accuracy, on 64 columns of F over [0, 12] for their first 20 drive periods from (1, 0),
#    where chaos has not yet made the error meaningless: the largest |x - x_ref| of each
#    column's strobes, as a geometric mean over the columns, x_ref the Lab's at 1e-14. The
#    Lab's at TOLERANCE, then numpy's at the fewest steps a period (to within 1/16) that make
#    it at least as accurate: that step is numpy's for the timing.
# 2. Time: a 640-column diagram of F over [0, 12], 20 periods of transient and 20 strobes a
#    column, the Lab on one thread and on every thread, numpy (one core, as numpy runs),
#    alternately; the medians and the ratios. The Lab's times are its whole process (start-up
#    and its four files included).
# numpy is Debian's (/usr/bin/python3, python3-numpy), not a pyenv python3 on PATH.
set -euo pipefail

build=${1:?usage: lab_vs_numpy.sh BUILD [TOLERANCE] [ROUNDS]}
tol=${2:-1e-11}
rounds=${3:-3}
lab=$build/vortrel-lab
python=/usr/bin/python3
here=$(cd "$(dirname "$0")" && pwd)
[ -x "$lab" ] || { echo "lab_vs_numpy: no $lab (cmake --build $build)" >&2; exit 2; }
"$python" -c 'import numpy' 2>/dev/null ||
    { echo "lab_vs_numpy: $python has no numpy (apt-get install python3-numpy)" >&2; exit 2; }

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

accuracy_run() {  # TOLERANCE PREFIX
    "$lab" orbit --from 0 --to 12 --width 64 --height 64 --transient 0 --samples 20 \
        --rtol "$1" --atol "$1" --threads 1 --out "$2" >/dev/null 2>&1
}
accuracy_run 1e-14 "$work/reference"
accuracy_run "$tol" "$work/lab"
# It is called in a loop's condition, where set -e does not hold: a failed measurement ends
# the script here, rather than leaving two empty errors that compare as "at least as accurate".
numpy_error_at() {  # STEPS: numpy's error at that many steps a period (and the Lab's)
    local report
    report=$("$python" "$here/numpy_orbit.py" --columns 64 --transient 0 --samples 20 \
        --steps-per-period "$1" --reference "$work/reference.npy" --compare "$work/lab.npy") ||
        { echo "lab_vs_numpy: numpy_orbit.py failed at $1 steps a period" >&2; exit 1; }
    numpy_error=$(sed -n 's/^numpy RK4 error: //p' <<<"$report")
    lab_error=$(sed -n "s/^compared run's error: //p" <<<"$report")
    [ -n "$numpy_error" ] && [ -n "$lab_error" ] ||
        { echo "lab_vs_numpy: numpy_orbit.py measured no errors: $report" >&2; exit 1; }
}
at_least_as_accurate() { awk -v n="$numpy_error" -v l="$lab_error" 'BEGIN { exit !(n <= l) }'; }
# Doubling to the first step count at least as accurate, then halving the interval below it
# four times: the least such count to within 1/16.
steps=250
while numpy_error_at "$steps"; ! at_least_as_accurate; do
    if [ "$steps" -ge 64000 ]; then
        echo "lab_vs_numpy: numpy RK4 reaches no error below $lab_error by 64000 steps" >&2
        exit 1
    fi
    steps=$((steps * 2))
done
good=$steps good_error=$numpy_error
if [ "$steps" -gt 250 ]; then
    low=$((steps / 2))
    for _ in 1 2 3 4; do
        middle=$(((low + good) / 2))
        numpy_error_at "$middle"
        if at_least_as_accurate; then good=$middle good_error=$numpy_error; else low=$middle; fi
    done
fi
steps=$good numpy_error=$good_error
echo "accuracy over 20 periods, 64 columns: Lab at $tol: $lab_error;" \
     "numpy RK4 at $steps steps a period: $numpy_error"

seconds() {  # the wall time of a command, in seconds
    local start end
    start=$(date +%s.%N)
    "$@" >/dev/null 2>&1
    end=$(date +%s.%N)
    awk -v a="$start" -v b="$end" 'BEGIN { printf "%.3f\n", b - a }'
}
diagram=(orbit --from 0 --to 12 --width 640 --height 480 --transient 20 --samples 20
         --rtol "$tol" --atol "$tol" --out "$work/diagram")
for ((r = 0; r < rounds; ++r)); do
    seconds "$lab" "${diagram[@]}" --threads 1 >>"$work/lab1"
    seconds "$lab" "${diagram[@]}" >>"$work/laball"
    seconds "$python" "$here/numpy_orbit.py" --columns 640 --transient 20 --samples 20 \
        --steps-per-period "$steps" >>"$work/numpy"
done
median() { sort -n "$1" | awk '{ v[NR] = $1 } END { print (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2 }'; }
lab1=$(median "$work/lab1")
laball=$(median "$work/laball")
numpy=$(median "$work/numpy")
threads=$(nproc)
echo "640 columns x 40 periods, medians of $rounds alternating runs:"
echo "  Lab, 1 thread:        $lab1 s"
echo "  Lab, $threads threads:       $laball s"
echo "  numpy RK4, $steps steps: $numpy s"
awk -v n="$numpy" -v a="$lab1" -v b="$laball" -v t="$threads" \
    'BEGIN { printf "  numpy / Lab: %.1f x on one core, %.1f x on %d threads\n", n / a, n / b, t }'
