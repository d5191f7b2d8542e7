#!/usr/bin/env bash
# The Lab's Lyapunov plane on 1, 2 and 4 MPI ranks of one machine, each rank with the same
# number of threads pinned to cores of its own: the whole command timed (mpirun's start, the
# tiles, the gather and the four files), in rounds whose order turns (1 2 4, 2 4 1, 4 1 2, ...)
# so that every rank count sees the machine at the same moments. Prints each count's median
# time, its speed-up over one rank and that as a fraction of linear, and checks that every run
# wrote the same bytes.
#
#   bash bench/lab_mpi_scaling.sh MPI_BUILD [WIDTHxHEIGHT] [ROUNDS] [THREADS] [CPUS]
#
# defaults: a 128x96 plane (the 1024x768 plane's ranges, transient and samples at an eighth of
# its resolution: some 80 s on one core), 3 rounds, 1 thread a rank, cores 0-3 (CPUS is a
# comma list of 4 x THREADS cores, the ranks bound in order). As root it passes OpenMPI the two
# variables that let it run.
set -euo pipefail

build=${1:?usage: lab_mpi_scaling.sh MPI_BUILD [WIDTHxHEIGHT] [ROUNDS] [THREADS] [CPUS]}
size=${2:-128x96}
rounds=${3:-3}
threads=${4:-1}
# Counts are read as numbers and CPUS is written into the pinning wrapper below: both are
# held to digits first, so neither is evaluated as shell arithmetic or code.
[[ $rounds =~ ^[1-9][0-9]*$ && $threads =~ ^[1-9][0-9]*$ ]] ||
    { echo "lab_mpi_scaling: ROUNDS and THREADS are whole numbers from 1" >&2; exit 2; }
cpus=${5:-$(seq -s, 0 $((4 * threads - 1)))}
[[ $cpus =~ ^[0-9]+(,[0-9]+)*$ ]] ||
    { echo "lab_mpi_scaling: CPUS is a comma list of cpu numbers, such as 0,1,2,3" >&2; exit 2; }
lab=$build/vortrel-lab
[ -x "$lab" ] || { echo "lab_mpi_scaling: no $lab" >&2; exit 2; }
command -v mpirun >/dev/null || { echo "lab_mpi_scaling: mpirun is not installed" >&2; exit 2; }
[[ $size =~ ^[0-9]+x[0-9]+$ ]] || { echo "lab_mpi_scaling: size is WIDTHxHEIGHT" >&2; exit 2; }
[ "$(tr ',' '\n' <<<"$cpus" | wc -l)" -ge $((4 * threads)) ] ||
    { echo "lab_mpi_scaling: 4 ranks of $threads threads need $((4 * threads)) cpus" >&2; exit 2; }
[ "$(id -u)" -ne 0 ] || export OMPI_ALLOW_RUN_AS_ROOT=1 OMPI_ALLOW_RUN_AS_ROOT_CONFIRM=1

scratch=$(mktemp -d "${TMPDIR:-/tmp}/lab-mpi-scaling.XXXXXX")
trap 'rm -rf "$scratch"' EXIT
plane=(plane --width "${size%x*}" --height "${size#*x}" --colour lyapunov --threads "$threads")

# Each rank pins itself to its own THREADS of the cpus (rank r the r-th group), by a wrapper:
# mpirun's own binding takes the machine's first cores whatever it is given, busy or not.
cat >"$scratch/pinned" <<EOF
#!/usr/bin/env bash
cpus=(${cpus//,/ })
first=\$((OMPI_COMM_WORLD_RANK * $threads))
mine=\${cpus[*]:\$first:$threads}
exec taskset -c "\${mine// /,}" "\$@"
EOF
chmod +x "$scratch/pinned"

# run RANKS: one timed run, its seconds appended to $scratch/times.
run() {
    local ranks=$1 start end
    start=$(date +%s.%N)
    mpirun -np "$ranks" --bind-to none "$scratch/pinned" "$lab" "${plane[@]}" \
        --out "$scratch/ranks$ranks" >"$scratch/log" 2>&1 ||
        { echo "lab_mpi_scaling: $ranks ranks failed: $(tail -c 400 "$scratch/log")" >&2; exit 1; }
    end=$(date +%s.%N)
    echo "$ranks $(echo "$end - $start" | bc)" >>"$scratch/times"
    for ext in png csv npy json; do
        cmp -s "$scratch/ranks$ranks.$ext" "$scratch/ranks1.$ext" 2>/dev/null ||
            [ ! -e "$scratch/ranks1.$ext" ] ||
            { echo "lab_mpi_scaling: $ranks ranks wrote another $ext than 1 rank" >&2; exit 1; }
    done
}

echo "lab_mpi_scaling: ${size} plane, $threads thread(s) a rank on cpus $cpus, $rounds rounds;" \
    "$(grep -m1 'model name' /proc/cpuinfo | cut -d: -f2 | sed 's/^ //'), load $(cut -d' ' -f1-3 /proc/loadavg)"
counts=(1 2 4)
for ((r = 0; r < rounds; ++r)); do
    for ((i = 0; i < 3; ++i)); do run "${counts[(r + i) % 3]}"; done
done

awk -v threads="$threads" '
    { t[$1, ++n[$1]] = $2 }
    function median(k,    i, j, m, v, tmp) {
        m = n[k]
        for (i = 1; i <= m; ++i) v[i] = t[k, i]
        for (i = 1; i <= m; ++i) for (j = i + 1; j <= m; ++j) if (v[j] < v[i]) { tmp = v[i]; v[i] = v[j]; v[j] = tmp }
        return v[int((m + 1) / 2)]
    }
    END {
        one = median(1)
        printf "%-6s %-8s %10s %9s %9s\n", "ranks", "threads", "median s", "speed-up", "x linear"
        for (k = 1; k <= 4; k *= 2)
            printf "%-6d %-8d %10.2f %9.2f %9.2f\n", k, threads, median(k), one / median(k), one / median(k) / k
    }' "$scratch/times"
echo "lab_mpi_scaling: load after $(cut -d' ' -f1-3 /proc/loadavg); every run wrote the same bytes"
