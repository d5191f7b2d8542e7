// The tiles of a run shared among the ranks of an MPI job: each rank's threads claim tile
// indices from one counter that rank 0 holds, as they become free, so a fast rank takes more;
// rank 0 then gathers every tile in tile order, which makes its files the same bytes as one
// process's. Without MPI (or with one rank) this is run_tiles.
#pragma once

#include <atomic>
#include <vector>

#include "lab/runs.h"

namespace lab {

// Whether this build has MPI, and this process's place in its job (rank 0 of 1 otherwise).
bool have_mpi();
int job_rank();
int job_size();

// Every tile on rank 0 (and the same as run_tiles there); the other ranks get an empty
// vector and must write nothing. The tiles `finished` marks computed (a resumed run's, the
// same on every rank) are left to the caller: no rank makes them again.
std::vector<Tile> run_job_tiles(const RunSetup& setup, int threads, std::atomic<int64_t>* periods,
                                const std::vector<Tile>* finished = nullptr);

// A resumed run's start, rank 0's word for every rank: whether it goes on (rank 0 read its
// partial file, or could not), and which of `tiles` are finished, marked computed (their
// contents stay on rank 0, which writes the files). Returns that `ok`; one process keeps its own.
bool job_agree_on_resume(bool ok, const RunSetup& setup, std::vector<Tile>& tiles);

// For the program's entry: MPI_Init_thread / MPI_Finalize when built with MPI.
void job_start(int* argc, char*** argv);
void job_end();

}  // namespace lab
