#!/usr/bin/env bash
# Builds the fuzz targets with clang (libFuzzer, AddressSanitizer, UndefinedBehaviorSanitizer)
# and runs them all at once, each for a bounded time; fails if any finds a crash, a hang, a
# failed check or a sanitizer report. Installs nothing: clang must be there already.
#
#   fuzz/run_fuzzers.sh [SECONDS_EACH] [BUILD_DIR]     (60 s each, build-fuzz/)
#
# The corpus of each target is kept in BUILD_DIR/corpus/<target>, so a later run starts where
# the last one stopped; what a failing case was is left in BUILD_DIR/artifacts/.
set -euo pipefail

root=$(cd "$(dirname "$0")/.." && pwd)
seconds=${1:-60}
build=${2:-$root/build-fuzz}
case $seconds in
    '' | *[!0-9]*) echo "run_fuzzers: seconds must be a whole number" >&2; exit 2 ;;
esac
command -v clang++ >/dev/null || { echo "run_fuzzers: clang++ is not installed" >&2; exit 2; }

cmake -S "$root/fuzz" -B "$build" -DCMAKE_CXX_COMPILER=clang++ -DFUZZ_SANITIZE=ON \
    -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build "$build" -j"$(nproc)"

# A few starting points; the fuzzer grows the corpus from them.
seed() {  # seed TARGET NAME BYTES (printf format)
    mkdir -p "$build/corpus/$1"
    # shellcheck disable=SC2059
    printf -- "$3" >"$build/corpus/$1/seed-$2"
}
seed chaoplot_keys_fuzzer plot 'G \033'
seed chaoplot_keys_fuzzer each-graph 'G EG EG EG EG \033'
seed chaoplot_keys_fuzzer edits '2-3\r8\0331e99\rB0\rFG \033'
seed chaoplot_keys_fuzzer help-and-huge '1  21e80\r2\001\r9\bx\rD22\rG \033'
seed edit_field_fuzzer field '\001\036\000\006\000\0101.000000\0039\r'
seed edit_field_fuzzer full "\\001\\036\\000\\006\\000\\117$(printf 'a%.0s' $(seq 79))\\002bb\\033"
seed text_to_double_fuzzer number '  -12.5e-3x'
seed drive_sine_fuzzer one '\000\000\000\000\000\000\360\077'
seed drive_sine_fuzzer near-half-pi '\030\055\104\124\373\041\371\077\007\000\000\001\000\000\000\000'
seed text_to_double_fuzzer big '1e400'
seed planar_lines_fuzzer line '\001\000\000\000\000\000\200\002\340\001\017\000\000'
seed host_options_fuzzer script \
    '--headless\0--keys\0ab{wait 5}{Ctrl-Break}{Enter}\0--mouse\0001:5,5,1;3:-9,700,2\0--frames\00050'
seed unchained_lines_fuzzer line '\000\000\000\366\377\005\000\005\000\366\377\017\000'

export ASAN_OPTIONS=halt_on_error=1:detect_leaks=1:allocator_may_return_null=0
export UBSAN_OPTIONS=halt_on_error=1:print_stacktrace=1
mkdir -p "$build/artifacts" "$build/logs"

# Every target in fuzz/ must have been built; a run of fewer would pass unseen.
for src in "$root"/fuzz/*_fuzzer.cpp; do
    [ -x "$build/$(basename "$src" .cpp)" ] ||
        { echo "run_fuzzers: $(basename "$src" .cpp) was not built in $build" >&2; exit 2; }
done

declare -A pids
for src in "$root"/fuzz/*_fuzzer.cpp; do
    name=$(basename "$src" .cpp)
    fuzzer=$build/$name
    mkdir -p "$build/corpus/$name"
    dict=()
    [ -f "$root/fuzz/$name.dict" ] && dict=(-dict="$root/fuzz/$name.dict")
    "$fuzzer" "$build/corpus/$name" "${dict[@]}" -max_total_time="$seconds" -timeout=20 \
        -rss_limit_mb=4096 -print_final_stats=1 -artifact_prefix="$build/artifacts/$name-" \
        >"$build/logs/$name.log" 2>&1 &
    pids[$name]=$!
done

failed=0
for name in "${!pids[@]}"; do
    if wait "${pids[$name]}"; then
        runs=$(grep -o 'stat::number_of_executed_units: *[0-9]*' "$build/logs/$name.log" |
            grep -o '[0-9]*$' || true)
        echo "run_fuzzers: $name: ${runs:-?} cases in ${seconds} s, nothing found"
    else
        failed=1
        echo "run_fuzzers: $name FAILED; its log ($build/logs/$name.log) ends:" >&2
        tail -n 40 "$build/logs/$name.log" >&2
    fi
done
exit $failed
