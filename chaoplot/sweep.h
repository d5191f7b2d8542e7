// The bifurcation sweep of graph type 4: one complete run per screen column, the driving force
// growing with the column, each column's strobe points drawn in that column. Sequential, or
// with the columns computed on worker threads and drawn in column order on the calling
// thread, or (the constant-step method) with blocks of columns computed in lockstep; all give
// the same screen, the same key tests and the same records afterwards.
#pragma once

#include "chaoplot/integrate.h"

// Column c (0..639) runs on a copy of `p` with drive_force = (c / 640) * p.drive_force, its
// number held in plot_track.prev_x; a run that returns non-zero (Esc) ends the sweep in its
// column, and plot_track.prev_x is left at that column (640 after a whole sweep). `p` is read,
// never written. The constant-step method goes to run_sweep_lockstep with sweep_workers()
// workers; the adaptive one to run_sweep_parallel with as many, or run_sweep_sequential when
// that is 0.
void run_sweep(const SimParams& p, AccelFn accel, Integrator run);

// Workers of a parallel sweep on this machine: one per hardware thread the machine lets the
// program use (platform::worker_threads), all of them computing; the drawing thread, which
// mostly waits for the column it draws and replays its key tests, is not counted. 0 (the
// drawing thread computes everything itself) with a single thread.
unsigned sweep_workers();

// The constant-step sweep (integrate_fixed) of a program law in lockstep: blocks of
// neighbouring columns run side by side on the same time grid, each pass's sines computed
// once for the whole sweep (lanes.h), handed out to `workers` threads a chunk of one block at
// a time (0: all on the calling thread); drawn,
// key-tested and left as run_sweep_parallel leaves it, pixel for pixel and key test for key
// test the sequential sweep. Any other law goes to run_sweep_parallel (or the sequential
// sweep for 0 workers). run_sweep takes this for the constant-step method.
void run_sweep_lockstep(const SimParams& p, AccelFn accel, unsigned workers);

// The straightforward sweep: run(column's parameters, accel, plot_bifurcation) column after
// column.
void run_sweep_sequential(const SimParams& p, AccelFn accel, Integrator run);

// The sweep with `workers` threads computing columns (one at a time, the next free column
// first) into buffers, while the calling thread draws them in column order and makes every
// key test the sequential sweep would make, at the same point of the same column's run, so
// that Esc ends it in the same place. Workers never touch the machine (ports, memory,
// keyboard, heaps); they all leave the sweep before this returns, also when a key test
// throws, and wait, blocked, for the next one (sweep_pool.h). A worker thread the system will
// not start, or a worker refused memory for its records, only means fewer workers: the
// calling thread computes what is left over itself, up to the whole sweep, with the same
// screen, key tests and records. The calling thread sleeps while a batch of columns
// (DRAWING_BATCH) is computed, and draws them in one go. Used for the force laws and drivers
// the program has instantiations for (ProgramLaws, ProgramDrivers); any other accel or run,
// or workers < 1, falls back to run_sweep_sequential.
// The parameters are taken when the sweep starts.
void run_sweep_parallel(const SimParams& p, AccelFn accel, Integrator run, unsigned workers);

// What a parallel sweep asks the system for that the system may refuse.
enum class SweepRequest { worker_thread, worker_records };
// A test's stand-in for the system refusing: when set, called before the sweep takes each of
// its workers (n: the worker's number, from 0), whether a thread kept from an earlier sweep
// or a new one (sweep_pool.h), and before a worker stores records of a column (n: the
// column); it throws what the system would (std::system_error, std::bad_alloc). Called on
// the worker threads too. Null in the programs.
extern void (*sweep_refusal)(SweepRequest request, unsigned n);
