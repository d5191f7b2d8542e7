// MPI for the Lab: a shared tile counter in an RMA window on rank 0 (MPI_Fetch_and_op, one
// atomic add per claimed tile) and the results sent to rank 0 as doubles. Built with
// VORTREL_HAVE_MPI only; otherwise every function is the single-process one.
#include "lab/ranks.h"

#ifdef VORTREL_HAVE_MPI
#include <mpi.h>

#include <cstdint>
#include <mutex>
#endif

namespace lab {

namespace {

// The tiles still to make (those `finished` does not mark computed), in tile order: the same
// list on every rank, whose places the counter deals.
std::vector<int> tiles_to_make(const RunSetup& setup, const std::vector<Tile>* finished) {
    std::vector<int> todo;
    for (int n = 0; n < tile_count(setup); ++n)
        if (!finished || !(*finished)[size_t(n)].computed) todo.push_back(n);
    return todo;
}

// The tiles of `todo` on this process's threads alone.
std::vector<Tile> run_list(const RunSetup& setup, int threads, std::atomic<int64_t>* periods,
                           const std::vector<int>& todo) {
    std::atomic<size_t> next{0};
    return run_tiles(setup, threads, periods, [&] {
        const size_t at = next.fetch_add(1);
        return at < todo.size() ? todo[at] : tile_count(setup);
    });
}

}  // namespace

#ifdef VORTREL_HAVE_MPI

namespace {

bool started = false;

}  // namespace

bool have_mpi() {
    return true;
}

int job_rank() {
    int rank = 0;
    if (started) MPI_Comm_rank(MPI_COMM_WORLD, &rank);
    return rank;
}

int job_size() {
    int size = 1;
    if (started) MPI_Comm_size(MPI_COMM_WORLD, &size);
    return size;
}

void job_start(int* argc, char*** argv) {
    int provided = 0;
    MPI_Init_thread(argc, argv, MPI_THREAD_SERIALIZED, &provided);
    started = true;
}

void job_end() {
    if (started) MPI_Finalize();
    started = false;
}

bool job_agree_on_resume(bool ok, const RunSetup& setup, std::vector<Tile>& tiles) {
    if (job_size() < 2) return ok;
    int go_on = ok ? 1 : 0;
    MPI_Bcast(&go_on, 1, MPI_INT, 0, MPI_COMM_WORLD);
    if (!go_on) return false;
    std::vector<char> done(size_t(tile_count(setup)), 0);
    if (job_rank() == 0)
        for (size_t n = 0; n < tiles.size() && n < done.size(); ++n) done[n] = tiles[n].computed;
    MPI_Bcast(done.data(), int(done.size()), MPI_CHAR, 0, MPI_COMM_WORLD);
    if (job_rank() != 0) {
        tiles.assign(done.size(), Tile{});
        for (size_t n = 0; n < done.size(); ++n) tiles[n].computed = done[n] != 0;
    }
    return true;
}

std::vector<Tile> run_job_tiles(const RunSetup& setup, int threads, std::atomic<int64_t>* periods,
                                const std::vector<Tile>* finished) {
    const int rank = job_rank(), size = job_size();
    const std::vector<int> todo = tiles_to_make(setup, finished);
    if (size < 2) return run_list(setup, threads, periods, todo);
    const int64_t left = int64_t(todo.size());
    int64_t* counter = nullptr;
    MPI_Win window;
    MPI_Win_allocate(rank == 0 ? sizeof(int64_t) : 0, sizeof(int64_t), MPI_INFO_NULL,
                     MPI_COMM_WORLD, &counter, &window);
    if (rank == 0) *counter = 0;
    MPI_Barrier(MPI_COMM_WORLD);
    MPI_Win_lock_all(0, window);
    // The threads of a rank take turns at MPI (MPI_THREAD_SERIALIZED).
    std::mutex turn;
    auto claim = [&] {
        std::lock_guard<std::mutex> lock(turn);
        const int64_t one = 1;
        int64_t index = 0;
        MPI_Fetch_and_op(&one, &index, MPI_INT64_T, 0, 0, MPI_SUM, window);
        MPI_Win_flush(0, window);
        return index < left ? todo[size_t(index)] : tile_count(setup);
    };
    std::vector<Tile> tiles = run_tiles(setup, threads, periods, claim);
    MPI_Win_unlock_all(window);
    MPI_Win_free(&window);

    if (rank != 0) {
        std::vector<double> packed;
        for (size_t n = 0; n < tiles.size(); ++n)
            if (tiles[n].computed) pack_tile(tiles[n], int(n), packed);
        MPI_Send(packed.data(), int(packed.size()), MPI_DOUBLE, 0, 0, MPI_COMM_WORLD);
        return {};
    }
    for (int from = 1; from < size; ++from) {
        MPI_Status status;
        MPI_Probe(from, 0, MPI_COMM_WORLD, &status);
        int count = 0;
        MPI_Get_count(&status, MPI_DOUBLE, &count);
        std::vector<double> packed(static_cast<size_t>(count));
        MPI_Recv(packed.data(), count, MPI_DOUBLE, from, 0, MPI_COMM_WORLD, MPI_STATUS_IGNORE);
        unpack_tiles(packed, tiles);
    }
    return tiles;
}

#else

bool have_mpi() {
    return false;
}
int job_rank() {
    return 0;
}
int job_size() {
    return 1;
}
void job_start(int*, char***) {}
void job_end() {}
bool job_agree_on_resume(bool ok, const RunSetup&, std::vector<Tile>&) {
    return ok;
}
std::vector<Tile> run_job_tiles(const RunSetup& setup, int threads, std::atomic<int64_t>* periods,
                                const std::vector<Tile>* finished) {
    return run_list(setup, threads, periods, tiles_to_make(setup, finished));
}

#endif

}  // namespace lab
