#!/usr/bin/env bash
# Shows that includes_test.sh refuses what it should and names the place: copies the product
# folders into a scratch folder, adds one include at a time to one file of the copy, and
# checks the verdict. A refused include must be the only one reported, as FILE:LINE: with the
# rule it breaks; an allowed one must leave the check passing. The source tree is only read.
#
#   includes_planted_test.sh SOURCE_ROOT SCRATCH_PARENT
set -uo pipefail

if [ $# -ne 2 ] || [ ! -d "$1" ]; then
    echo "usage: includes_planted_test.sh SOURCE_ROOT SCRATCH_PARENT" >&2
    exit 2
fi
root=$1 parent=$2
check=$(dirname "$0")/includes_test.sh
mkdir -p "$parent"
scratch=$(mktemp -d "$parent/includes.XXXXXX") || exit 2
trap 'rm -rf "$scratch"' EXIT
for folder in platform video planar common unchained dynamics manpages chaoplot chains host lab; do
    cp -r "$root/$folder" "$scratch/" || exit 2
done

# file | line added at its end | expected: "ok", or a piece of the rule reported
CASES=(
    'common/memory.cpp|#include "chaoplot/params.h"|common may include common, video and'
    'chaoplot/plot.cpp|#include "host/headless.h"|chaoplot may include chaoplot, dynamics, common, planar'
    'unchained/lines.cpp|#include "planar/planar.h"|unchained may include unchained, video and'
    'chains/chains.h|#include "chaoplot/params.h"|chains may include chains, unchained, common'
    'planar/lines.cpp|#include "unchained/lines.h"|planar may include planar, video and'
    'video/video_mode.cpp|#include "common/console.h"|video may include video and'
    'platform/dac.cpp|#include "video/video_mode.h"|platform may include platform only'
    'video/video_mode.cpp|#include "platform/machine_state.h"|video may include video and'
    'chaoplot/menu.cpp|#include "platform/machine.h"|chaoplot may include chaoplot, dynamics, common'
    'host/launcher.cpp|#include "chains/chains.h"|host may include host, any platform header'
    'host/main_chaoplot.cpp|#include "chains/chains.h"|host may include host, any platform header'
    'host/main_chain2d.cpp|#include "common/console.h"|host may include host, any platform header'
    'chains/chain2d.cpp|#include <SDL.h>|only the C++ standard library'
    'chaoplot/sweep.cpp|#include <pthread.h>|only the C++ standard library'
    'common/keyboard.cpp|  #  include <sys/stat.h>  // spaced out|only the C++ standard library'
    'platform/heaps.cpp|#include <unistd.h>|only the C++ standard library'
    'unchained/mouse.cpp|#include <stdio.h>|only the C++ standard library'
    'planar/lines.cpp|#include "planar.h"|names a header from the source root'
    'chaoplot/menu.cpp|#include "../host/options.h"|names a header from the source root'
    'common/memory.cpp|#include "common/nothing_here.h"|no such header in the tree'
    'common/memory.cpp|#include SOME_HEADER|must name its header literally'
    'host/launcher.cpp|#include <chains/chains.h>|is included with quotes'
    'chaoplot/plot.cpp|#include <platform/machine_state.h>|is included with quotes'
    'chaoplot/sweep.cpp|#include <thread>|ok'
    'video/video_mode.cpp|#include "platform/vga_regs.h"|ok'
    'chains/chain2d.cpp|#include "common/memory.h"|ok'
    'host/window.cpp|#include "platform/machine_state.h"|ok'
    'host/programs.cpp|#include "chains/chains.h"  // the entry header|ok'
    'host/main_string1d.cpp|#include "chains/chains.h"|host may include host, any platform header'
    'host/png.cpp|#include <sys/types.h>|ok'
    'lab/runs.cpp|#include "host/png.h"|lab may include lab, dynamics and manpages'
    'lab/render.cpp|#include "platform/machine.h"|lab may include lab, dynamics and manpages'
    'lab/runs.cpp|#include "chaoplot/params.h"|lab may include lab, dynamics and manpages'
    'chaoplot/plot.cpp|#include "lab/runs.h"|chaoplot may include chaoplot, dynamics, common'
    'lab/files.cpp|#include <unistd.h>|ok'
    'lab/runs.cpp|#include "dynamics/force_laws.h"|ok'
    'manpages/roff.h|#include "host/programs.h"|manpages may include manpages only'
    'lab/manual.cpp|#include "manpages/roff.h"|ok'
    'host/manuals.cpp|#include "manpages/roff.h"|ok'
    'dynamics/lanes.cpp|#include "platform/pc.h"|dynamics may include dynamics only'
    'dynamics/drivers.h|#include "video/video_mode.h"|dynamics may include dynamics only'
    'dynamics/forces.h|#include "host/headless.h"|dynamics may include dynamics only'
    'dynamics/rk4.cpp|#include "common/console.h"|dynamics may include dynamics only'
    'dynamics/force_laws.h|#include "chaoplot/params.h"|dynamics may include dynamics only'
    'dynamics/well.h|#include "lab/runs.h"|dynamics may include dynamics only'
    'dynamics/lanes.cpp|#include <immintrin.h>|only the C++ standard library'
    'dynamics/strobe.cpp|#include "dynamics/sim_params.h"|ok'
    'chaoplot/sweep.cpp|#include "dynamics/lanes.h"|ok'
)

failed=0
for case in "${CASES[@]}"; do
    IFS='|' read -r file added expect <<<"$case"
    target=$scratch/$file
    cp "$target" "$scratch/original" || exit 2
    printf '%s\n' "$added" >>"$target"
    line=$(wc -l <"$target")
    out=$(bash "$check" "$scratch" 2>&1)
    status=$?
    cp "$scratch/original" "$target"
    reports=$(grep -c "^[a-z_]*/[^:]*:[0-9]*: " <<<"$out")
    if [ "$expect" = ok ]; then
        if [ $status -ne 0 ]; then
            echo "FAIL: $file + '$added' should pass, got status $status:" >&2
            echo "$out" >&2
            failed=1
        fi
    elif [ $status -ne 1 ] || [ "$reports" -ne 1 ] ||
        ! grep -qF "$file:$line: " <<<"$out" || ! grep -qF "$expect" <<<"$out"; then
        echo "FAIL: $file + '$added' should be refused once at $file:$line with" \
            "'$expect'; status $status:" >&2
        echo "$out" >&2
        failed=1
    fi
done

# Unchanged, the copy passes: every refusal above came from the planted line.
if ! bash "$check" "$scratch" >/dev/null 2>&1; then
    echo "FAIL: the unchanged copy of the tree is refused" >&2
    failed=1
fi
[ $failed -eq 0 ] && echo "includes: ${#CASES[@]} planted includes judged as they should be"
exit $failed
