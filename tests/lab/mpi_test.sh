#!/usr/bin/env bash
# A plane and a basin made by 4 MPI ranks on one machine (each with 2 threads) against one
# process on 1 thread and on every thread: the four files must be the same bytes. Then a
# plane stopped part way by one process (lab_stopped_run) and resumed on 4 ranks: the files
# of the run never stopped; and a resume with no partial file refused on every rank.
#
#   mpi_test.sh BUILD_DIR MPIRUN
#
# OpenMPI refuses to run as root unless told; CI runs as root.
set -uo pipefail
build=$1 mpirun=$2
scratch=$(mktemp -d "${TMPDIR:-/tmp}/vortrel-lab-mpi.XXXXXX") || exit 2
trap 'rm -rf "$scratch"' EXIT
plane=(plane --width 36 --height 20 --transient 40 --samples 40 --colour lyapunov
       --param F --from 4 --to 10 --param2 w --from2 0.7 --to2 1.3)
basin=(basin --well cubic --b 0.05 --F 0.04 --w 0.85 --width 30 --height 24 --transient 60
       --samples 10)
ranks() {
    "$mpirun" --oversubscribe --allow-run-as-root -np 4 "$build/vortrel-lab" "$@"
}
failed=0
# same A B: whether the four files of prefixes A and B are the same bytes (saying which not).
same() {
    local ext ok=0
    for ext in png csv npy json; do
        cmp -s "$1.$ext" "$2.$ext" || { echo "mpi: $1.$ext differs from $2.$ext" >&2; ok=1; }
    done
    return $ok
}
for kind in plane basin; do
    declare -n run=$kind
    ranks "${run[@]}" --threads 2 --out "$scratch/$kind-ranks" ||
        { echo "mpi: the 4-rank $kind failed" >&2; exit 1; }
    "$build/vortrel-lab" "${run[@]}" --threads 1 --out "$scratch/$kind-one" 2>/dev/null ||
        { echo "mpi: the single-thread $kind failed" >&2; exit 1; }
    "$build/vortrel-lab" "${run[@]}" --out "$scratch/$kind-all" 2>/dev/null ||
        { echo "mpi: the all-thread $kind failed" >&2; exit 1; }
    same "$scratch/$kind-ranks" "$scratch/$kind-one" || failed=1
    same "$scratch/$kind-ranks" "$scratch/$kind-all" || failed=1
    unset -n run
done
[ $failed -eq 0 ] && echo "mpi: 4 ranks, 1 thread and all threads gave the same bytes"

# The plane stopped after 7 of its 20 rows, then resumed by 4 ranks of 2 threads.
stopped=$scratch/stopped
"$build/lab_stopped_run" 7 "${plane[@]}" --threads 1 --out "$stopped" 2>/dev/null
status=$?
if [ $status -ne 130 ] || [ ! -s "$stopped.partial" ] || [ -e "$stopped.png" ]; then
    echo "mpi: the stopped plane gave status $status and no partial file alone" >&2
    exit 1
fi
if ! ranks replay "$stopped.json" --resume --threads 2 2>"$scratch/resume.err"; then
    echo "mpi: the 4-rank resume failed: $(head -c 300 "$scratch/resume.err")" >&2
    exit 1
fi
same "$stopped" "$scratch/plane-one" || failed=1
[ ! -e "$stopped.partial" ] || { echo "mpi: the resumed run left its partial file" >&2; failed=1; }

# Nothing to resume from: every rank ends with status 2, and rank 0 alone says why.
ranks replay "$stopped.json" --resume 2>"$scratch/missing.err" >/dev/null
status=$?
lines=$(grep -c "replay --resume" "$scratch/missing.err")
if [ $status -eq 0 ] || [ "$lines" -ne 1 ]; then
    echo "mpi: a resume with no partial file gave status $status and $lines lines:" \
        "$(head -c 300 "$scratch/missing.err")" >&2
    failed=1
fi
[ $failed -eq 0 ] && echo "mpi: a stopped plane resumed on 4 ranks gave the same bytes"
exit $failed
