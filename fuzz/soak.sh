#!/usr/bin/env bash
# The soak: each program for 10 minutes of emulated time (or MINUTES) with a random user,
# twice: built with AddressSanitizer and UndefinedBehaviorSanitizer (clang), where any report
# ends it and the heap in use must stay steady, and built plain, where the resident set
# (VmRSS) must stay steady as well. See fuzz/soak.cpp for what "emulated time" is for each
# program. Then the screenshot writer under random signals and limits, 40 runs a minute
# (fuzz/soak_screenshots.sh), with the programs' binaries built plain and with the sanitizers
# (build-soak-programs, build-soak-programs-sanitize). Installs nothing.
#
#   fuzz/soak.sh [MINUTES] [SEED]      (10 minutes, seed 1)
set -euo pipefail

root=$(cd "$(dirname "$0")/.." && pwd)
minutes=${1:-10}
seed=${2:-1}
sanitized=$root/build-soak-sanitize
plain=$root/build-soak-plain
command -v clang++ >/dev/null || { echo "soak: clang++ is not installed" >&2; exit 2; }

cmake -S "$root/fuzz" -B "$sanitized" -DCMAKE_CXX_COMPILER=clang++ -DFUZZ_SANITIZE=ON \
    -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build "$sanitized" -j"$(nproc)" --target soak >/dev/null
cmake -S "$root/fuzz" -B "$plain" -DFUZZ_SANITIZE=OFF -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build "$plain" -j"$(nproc)" --target soak >/dev/null

export ASAN_OPTIONS=halt_on_error=1:detect_leaks=1
export UBSAN_OPTIONS=halt_on_error=1:print_stacktrace=1
failed=0
for program in chaoplot chain2d string1d; do
    for build in "$sanitized" "$plain"; do
        echo "== $program, $(basename "$build")"
        if ! "$build/soak" "$program" --minutes "$minutes" --seed "$seed"; then
            echo "soak: $program FAILED in $(basename "$build")" >&2
            failed=1
        fi
    done
done
# The binaries themselves, without the window (no display here) and without the benchmarks.
programs=$root/build-soak-programs
for variant in plain sanitize; do
    dir=$programs
    flags=(-DVORTREL_WINDOW=OFF -DVORTREL_BENCH=OFF -DCMAKE_BUILD_TYPE=RelWithDebInfo)
    if [ "$variant" = sanitize ]; then
        dir=$programs-sanitize
        flags+=(-DVORTREL_SANITIZE=ON)
    fi
    cmake -S "$root" -B "$dir" "${flags[@]}" >/dev/null
    cmake --build "$dir" -j"$(nproc)" --target chaoplot chain2d string1d >/dev/null
    echo "== screenshots under signals and limits, $(basename "$dir")"
    if ! bash "$root/fuzz/soak_screenshots.sh" "$dir" $((minutes * 40)) "$seed"; then
        echo "soak: the screenshot writer FAILED in $(basename "$dir")" >&2
        failed=1
    fi
done
exit $failed
