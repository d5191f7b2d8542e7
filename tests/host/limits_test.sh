#!/usr/bin/env bash
# The binaries under the real computer's limits and with outputs that are no file: a file size
# limit (ulimit -f) fails the screenshot, the text dump and --help with status 3 and one line,
# the old picture kept and nothing left beside it; an address-space limit (ulimit -v) at any
# size the loader gets through ends a run with status 0, 1 or 3 and at most one line, never an
# abort; a screenshot to standard output's pipe (/dev/stdout, /proc/self/fd/1) is refused
# before the run, and a path near PATH_MAX is written like any other.
#
#   tests/host/limits_test.sh BUILD_DIR
set -u

build=$(cd "${1:-build}" && pwd) || exit 2
failures=0
fail() { echo "FAIL: $*" >&2; failures=$((failures + 1)); }
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cd "$work" || exit 2

# one_line NAME FILE: FILE holds exactly one line.
one_line() { [ "$(wc -l <"$2")" -eq 1 ] || fail "$1: not one line on stderr: $(cat "$2")"; }

# A file size limit: status 3, one line, the old file as it was, nothing else in the folder.
mkdir shots
echo old >shots/shot.png
bash -c "ulimit -f 4; exec '$build/chaoplot' --headless --screenshot shots/shot.png" 2>err
status=$?
[ "$status" -eq 3 ] || fail "ulimit -f 4, --screenshot: status $status"
one_line "ulimit -f 4, --screenshot" err
[ "$(cat shots/shot.png)" = old ] || fail "ulimit -f 4: the old picture was changed"
[ "$(ls -A shots)" = shot.png ] || fail "ulimit -f 4: left in the folder: $(ls -A shots)"
for option in --print-screen --help; do
    # Standard error through a pipe, which no file size limit stops.
    bash -c "ulimit -f 0; exec '$build/chaoplot' --headless $option >out" 2>&1 | cat >err
    status=${PIPESTATUS[0]}
    [ "$status" -eq 3 ] || fail "ulimit -f 0, $option >file: status $status"
    one_line "ulimit -f 0, $option" err
done

# An address-space limit at every size from what the loader needs up to where the runs fit.
if grep -q '__asan_init\|__tsan_init' "$build/chaoplot"; then
    echo "address-space limits skipped: a sanitizer build reserves more than any limit here"
else
    for kib in $(seq 7168 1024 40960); do
        for run in "chaoplot --headless --keys EEEEG --screenshot u.png" \
            "chain2d --headless --frames 50 --screenshot c.png" \
            "string1d --headless --frames 50"; do
            bash -c "ulimit -v $kib; exec $build/$run" >/dev/null 2>err
            status=$?
            case $status in
            0) [ -s err ] && ! grep -q 'the run ended after' err &&
                fail "ulimit -v $kib, $run: status 0 with $(cat err)" ;;
            1 | 3) one_line "ulimit -v $kib, $run" err ;;
            *) fail "ulimit -v $kib, $run: status $status: $(head -c 300 err)" ;;
            esac
        done
    done
fi

# Standard output's pipe is no file to replace: refused before the run, nothing run.
for path in /dev/stdout /proc/self/fd/1; do
    "$build/chaoplot" --headless --print-screen --screenshot "$path" 2>err | cat >out
    status=${PIPESTATUS[0]}
    [ "$status" -eq 2 ] || fail "--screenshot $path into a pipe: status $status"
    one_line "--screenshot $path" err
    [ -s out ] && fail "--screenshot $path: the run ran: $(head -c 100 out)"
done

# A path just short of PATH_MAX (4096 with its NUL): the temporary file beside it is named
# within its folder, so the path's length is the target's alone.
long=$work
while [ $((${#long} + 201)) -lt 4060 ]; do long=$long/$(printf 'd%.0s' $(seq 200)); done
mkdir -p "$long"
name=$(printf 'p%.0s' $(seq $((4086 - ${#long} - 1))))
[ ${#name} -gt 0 ] && [ ${#name} -lt 256 ] || fail "the long path's last part has ${#name} characters"
shot=$long/$name
[ ${#shot} -eq 4086 ] || fail "the long path has ${#shot} characters"
"$build/chaoplot" --headless --screenshot "$shot" 2>err
status=$?
[ "$status" -eq 0 ] || fail "a path of 4086 characters: status $status: $(cat err)"
[ -s "$shot" ] || fail "a path of 4086 characters: no picture"
[ "$(ls -A "$long")" = "$name" ] || fail "a path of 4086 characters: left beside it"
"$build/chaoplot" --headless --screenshot "$long/$name$name$name" 2>err
status=$?
[ "$status" -eq 2 ] || fail "a path past PATH_MAX: status $status: $(cat err)"

[ "$failures" -eq 0 ] || exit 1
echo "all limits held"
