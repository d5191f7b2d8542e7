#!/usr/bin/env bash
# The screenshot writer soaked under random signals and limits: ROUNDS runs of a program that
# writes a screenshot over an old one (chaoplot's sweep with its worker threads, chain2d,
# string1d), each sent a random signal that ends a process at a random moment, or run under a
# random file size or address-space limit. After every run the folder must hold the old
# picture or a whole new one and nothing else, and the status must be the program's, 1, 3 or
# the signal's. Uses the binaries of BUILD.
#
#   fuzz/soak_screenshots.sh BUILD [ROUNDS] [SEED]      (200 rounds, seed 1)
set -u

build=$(cd "${1:?usage: fuzz/soak_screenshots.sh BUILD [ROUNDS] [SEED]}" && pwd) || exit 2
rounds=${2:-200}
RANDOM=${3:-1}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
signals=(HUP INT QUIT TERM PIPE ALRM USR1 USR2 XCPU VTALRM PROF IO PWR STKFLT RTMIN RTMAX)
runs=("chaoplot --headless --keys EEEEG" "chaoplot --headless --keys 'FEG{wait 300000}'"
    "chain2d --headless --frames 400" "string1d --headless --frames 400")
sanitized=0
grep -q __asan_init "$build/chaoplot" && sanitized=1
failed=0
fail() { echo "soak_screenshots: round $1: $2" >&2; failed=1; }

for ((round = 1; round <= rounds; round++)); do
    dir=$work/$round
    mkdir "$dir"
    printf 'old' >"$dir/shot.png"
    printf 'old' >"$work/old"
    run=${runs[RANDOM % ${#runs[@]}]}
    limit=""
    signal=""
    case $((RANDOM % 4)) in
    0) limit="ulimit -f $((RANDOM % 48));" ;;
    1) [ "$sanitized" = 0 ] && limit="ulimit -v $((8192 + RANDOM % 40960));" ;;
    *) signal=${signals[RANDOM % ${#signals[@]}]} ;;
    esac
    bash -c "$limit exec $build/$run --screenshot '$dir/shot.png'" >/dev/null 2>"$work/err" &
    pid=$!
    if [ -n "$signal" ]; then
        sleep "0.$(printf '%03d' $((RANDOM % 400)))"
        kill -s "$signal" "$pid" 2>/dev/null
    fi
    { wait "$pid"; } 2>/dev/null
    status=$?
    what="$limit $run ${signal:+(SIG$signal)}"
    case $status in
    0 | 1 | 3) ;;
    *) if [ -z "$signal" ] || [ "$status" -ne $((128 + $(kill -l "$signal"))) ]; then
        fail "$round" "$what: status $status: $(head -c 200 "$work/err")"
    fi ;;
    esac
    left=$(ls -A "$dir")
    [ "$left" = shot.png ] || fail "$round" "$what: left in the folder: $left"
    head=$(head -c 8 "$dir/shot.png" | od -An -tx1 | tr -d ' \n')
    if ! cmp -s "$dir/shot.png" "$work/old" && [ "$head" != 89504e470d0a1a0a ]; then
        fail "$round" "$what: shot.png is neither the old picture nor a PNG"
    fi
    rm -rf "$dir"
done
[ "$failed" -eq 0 ] && echo "soak_screenshots: $rounds rounds, nothing left behind"
exit $failed
