// The bifurcation sweep, sequential and on worker threads. A column's run depends on nothing
// but the parameters and its force, and a key read during it only decides where it stops, so
// workers compute whole runs ahead with no keyboard, recording for every pass what the
// bifurcation plotter would have done; the program's thread then replays each column in
// order: the plotter's pixels and records at the passes they belong to, and one key test per
// pass, exactly as the sequential sweep makes them. The system may refuse a worker its thread
// or memory for its records; then the program's thread computes the column that worker left
// unfinished, and every column no worker is left to take, the way a worker would. The
// constant-step sweep computes blocks of columns in lockstep instead (lanes.h), with the same
// slots, replay and fallbacks.
#include "chaoplot/sweep.h"

#include <algorithm>
#include <array>
#include <atomic>
#include <cmath>
#include <condition_variable>
#include <cstdint>
#include <exception>
#include <memory>
#include <mutex>
#include <new>
#include <optional>
#include <type_traits>
#include <utility>
#include <vector>

#include "chaoplot/dispatch.h"
#include "chaoplot/params.h"
#include "chaoplot/plot.h"
#include "chaoplot/sweep_pool.h"
#include "common/console.h"
#include "dynamics/lanes.h"
#include "planar/planar.h"
#include "platform/pc.h"
#include "platform/platform.h"
#include "video/video_mode.h"

namespace {

constexpr int16_t COLUMNS = PLANAR_WIDTH;
constexpr uint8_t KEY_ESC = pc::ESC;
// A worker hands over what it has every this many passes (a fraction of a millisecond of
// work), so that the column being drawn is drawn while it is computed and its key tests keep
// coming during a long run.
constexpr uint64_t PASSES_PER_HANDOVER = 4096;
// A column ahead of the one being drawn keeps at most about this many undrawn records before
// its worker waits for the drawing to reach it: a huge duration must not fill memory.
constexpr size_t MAX_BACKLOG = size_t(1) << 16;

double column_force(int16_t column, double menu_force) {
    return (double(column) / COLUMNS) * menu_force;
}

// Each column runs on a copy of the parameters with its own force; what the sweep was given
// is never written.
void sweep_columns(const SimParams& p, AccelFn accel, Integrator run) {
    SimParams column = p;
    const double menu_force = p.drive_force;
    for (plot_track.prev_x = 0; plot_track.prev_x < COLUMNS; ++plot_track.prev_x) {
        column.drive_force = column_force(plot_track.prev_x, menu_force);
        if (run(column, accel, plot_bifurcation) != 0) break;
    }
}

// What plot_bifurcation did at one call that changed anything: the first call of a run, or
// the first call in a new drive cycle, with the pixel it set (when the row converts).
struct StrobeRecord {
    uint64_t pass;  // passes of the run completed before the call
    int16_t cycle;
    int16_t row;
    bool drawn;
};

// One column's records between its worker and the drawing thread, guarded by Sweep::mutex.
struct ColumnSlot {
    std::vector<StrobeRecord> records;  // handed over, not drawn yet
    uint64_t passes = 0;                // passes handed over; each ends in one key test
    bool done = false;
    bool lost = false;  // its worker was refused memory and left it to the drawing thread
};

// The constant-step sweep's shared sines. Every block of a lockstep sweep runs the same time
// grid from t = 0, so pass n's sines are the same in every block: they are computed once for
// the sweep, a chunk of PASSES_PER_HANDOVER passes at a time, and kept until it ends. The
// first thread to reach a chunk also fills the next one (its start is this chunk's end), so
// that it is ready when the others get there and the filling is spread over the threads. A
// sweep longer than SINE_CHUNKS chunks, or a chunk the system refuses memory for, leaves the
// blocks to compute the sines of those passes (and of every later one) themselves: the same
// doubles, and a sweep that never fails for want of the table.
class SweepSines {
  public:
    static constexpr uint64_t CHUNK = PASSES_PER_HANDOVER;
    // 2^20 passes (48 MB) at most: the menu's default 1e-4 needs 500 000.
    static constexpr uint64_t SINE_CHUNKS = (uint64_t(1) << 20) / CHUNK;

    explicit SweepSines(const LaneRun& run) : run_(run) {}

    // The shared sines from pass `pass` on, `count` cut to the end of its chunk; null (and
    // `count` as it was) when the table has none for it.
    const StepSines* at(uint64_t pass, uint64_t& count) {
        const uint64_t k = pass / CHUNK;
        if (k >= SINE_CHUNKS) return nullptr;
        int state = chunks_[k].state.load(std::memory_order_acquire);
        if (state == EMPTY) {
            fill(k);
            state = chunks_[k].state.load(std::memory_order_acquire);
        }
        if (state == FILLING) {
            std::unique_lock<std::mutex> lock(mutex_);
            filled_.wait(lock, [&] {
                return (state = chunks_[k].state.load(std::memory_order_acquire)) != FILLING;
            });
        }
        if (state != READY) return nullptr;
        // A run that ends in this chunk needs no next one.
        if (k + 1 < SINE_CHUNKS && run_.end_time > chunks_[k].sines[CHUNK - 1].t_e &&
            chunks_[k + 1].state.load(std::memory_order_relaxed) == EMPTY)
            fill(k + 1);
        const uint64_t offset = pass % CHUNK;
        count = std::min(count, CHUNK - offset);
        return chunks_[k].sines.get() + offset;
    }

  private:
    enum State { EMPTY, FILLING, READY, REFUSED };
    struct Chunk {
        std::atomic<int> state{EMPTY};
        std::unique_ptr<StepSines[]> sines;
    };

    // Fills chunk k unless another thread has taken it; chunk k - 1 is READY or REFUSED.
    void fill(uint64_t k) {
        int expected = EMPTY;
        if (!chunks_[k].state.compare_exchange_strong(expected, FILLING)) return;
        int outcome = REFUSED;
        if (k == 0 || chunks_[k - 1].state.load(std::memory_order_acquire) == READY) {
            const double start = k == 0 ? 0.0 : chunks_[k - 1].sines[CHUNK - 1].t_e;
            chunks_[k].sines.reset(new (std::nothrow) StepSines[CHUNK]);
            if (chunks_[k].sines) {
                fill_pass_sines(run_, start, chunks_[k].sines.get(), CHUNK);
                outcome = READY;
            }
        }
        {
            std::lock_guard<std::mutex> lock(mutex_);
            chunks_[k].state.store(outcome, std::memory_order_release);
        }
        filled_.notify_all();
    }

    const LaneRun run_;
    std::array<Chunk, SINE_CHUNKS> chunks_;
    std::mutex mutex_;
    std::condition_variable filled_;
};

// What the workers and the drawing thread of one sweep share; the law and the driver are the
// template parameters of the code that runs on it.
struct Sweep {
    explicit Sweep(const SimParams& p)
        : base(p),
          menu_force(p.drive_force),
          lanes{base.accuracy,   base.start_time + base.duration,
                base.start_time, base.drive_frequency,
                base.friction,   base.vertical_scale},
          sines(lanes) {}

    const SimParams base;  // the parameters as the sweep started
    const double menu_force;
    const LaneRun lanes;  // the same, for a lockstep block
    SweepSines sines;     // a lockstep sweep's

    std::mutex mutex;
    std::condition_variable handed_over;  // the drawing thread waits for its column here
    // A worker with a full backlog waits here, and a lockstep worker for its block.
    std::condition_variable drawing_moved;
    // In place, so that starting a sweep asks for no memory beyond its workers'.
    std::array<ColumnSlot, COLUMNS> slots;
    int16_t drawing = 0;
    // Every column before this one is done (the first column not done, or COLUMNS).
    int16_t done_before = 0;
    // The drawing thread, waiting for its column, is woken once every column up to this one is
    // done (or for the news that cannot wait: see ColumnRun::hand_over).
    int16_t wake_after = 0;
    unsigned backlogged = 0;  // workers waiting for the drawing to reach their column
    unsigned live = 0;        // workers started and not yet gone
    // Each on a cache line of its own: every worker reads `stop` at every pass, and takes a
    // column from `next_column`; neither shares a line with what is written under the mutex.
    alignas(64) std::atomic<bool> stop{false};
    alignas(64) std::atomic<int> next_column{0};
};

// The columns the drawing thread lets finish before it is woken to draw them: one wake-up
// for so many columns, not one for each (a short column is some 40 us of work, a wake-up
// several microseconds of two threads' time). The key tests are the same; they come a little
// later. A long column still wakes it at each hand-over.
constexpr int16_t DRAWING_BATCH = 32;

bool esc_read() {
    return key_available() && read_char() == KEY_ESC;
}

// What plot_bifurcation does at the call a record stands for, in the column being drawn.
void draw_record(const Sweep& sweep, int16_t column, const StrobeRecord& r) {
    plot_track.has_prev = -1;
    plot_track.prev_cycle = r.cycle;
    if (r.drawn) put_pixel(column, r.row, sweep.base.graph_colour);
}

// Where a column's run goes: to a worker, which records it for the drawing thread, or to the
// drawing thread itself, which draws it and makes its key tests as it goes.
enum class ColumnMode { worker, drawing_thread };

// One column's run with its own parameters and plotter memory, plot_bifurcation's
// arithmetic on them, with the program law Law and the driver Driver (dispatch.h). On a
// worker, in place of the key test a pass count and the hand-over. On the drawing thread, for
// a column no worker finished: drawn and key-tested at once, the first `skip` passes (drawn
// already from a worker's records) computed again but neither drawn nor tested, so that no
// pixel is set twice (an XOR colour would undo it). The mode is a template parameter, so the
// per-step path of either has no test of it.
template <class Law, class Driver, ColumnMode MODE>
class ColumnRun {
  public:
    ColumnRun(Sweep& sweep, int16_t column, uint64_t skip = 0)
        : sweep_(sweep), column_(column), skip_(skip), p_(sweep.base) {
        p_.drive_force = column_force(column, sweep.menu_force);
        track_.prev_x = column;
    }

    // False when a key test read Esc.
    bool compute() {
        auto plot = [this](double t, double x, double v, double a) { strobe(t, x, v, a); };
        auto poll = [this](int16_t& k) { end_pass(k); };
        LawForce<Law> force(p_);
        int16_t result = Driver::run(p_, track_, force, plot, poll);
        if constexpr (MODE == ColumnMode::worker) hand_over(true);
        return result == 0;
    }

  private:
    void strobe(double t, double x, double v, double a) {
        const bool first = !track_.has_prev;
        double x_b, v_b;
        const bool strobed = strobe_cycle(track_, p_.drive_frequency, t, x, v, a, x_b, v_b);
        // Only the first call of the run, and the first in a new drive cycle, change anything.
        if (!strobed && !(first && track_.has_prev)) return;
        StrobeRecord r = {passes_, track_.prev_cycle, 0, false};
        if (strobed) r.drawn = bifurcation_row(x_b, p_.vertical_scale, r.row);
        if constexpr (MODE == ColumnMode::worker) {
            pending_.push_back(r);
        } else if (r.pass >= skip_) {
            draw_record(sweep_, column_, r);
        }
    }

    void end_pass(int16_t& k) {
        ++passes_;
        if constexpr (MODE == ColumnMode::drawing_thread) {
            if (passes_ > skip_ && esc_read()) k = KEY_ESC;
        } else {
            if (passes_ % PASSES_PER_HANDOVER == 0) hand_over(false);
            // The sweep has ended (Esc, or the host ended the run): stop as Esc stops a run.
            if (sweep_.stop.load(std::memory_order_relaxed)) k = KEY_ESC;
        }
    }

    void hand_over(bool done) {
        if (sweep_refusal) sweep_refusal(SweepRequest::worker_records, unsigned(column_));
        bool wanted;
        {
            std::unique_lock<std::mutex> lock(sweep_.mutex);
            ColumnSlot& slot = sweep_.slots[size_t(column_)];
            if (slot.records.empty()) {
                slot.records.swap(pending_);  // no allocation under the mutex
            } else {
                // Room first: refused, the slot keeps what it had, consistent with its passes.
                slot.records.reserve(slot.records.size() + pending_.size());
                slot.records.insert(slot.records.end(), pending_.begin(), pending_.end());
            }
            slot.passes = passes_;
            slot.done = done;
            int16_t& first_undone = sweep_.done_before;
            while (first_undone < COLUMNS && sweep_.slots[size_t(first_undone)].done)
                ++first_undone;
            auto room = [&] {
                return slot.records.size() < MAX_BACKLOG || sweep_.drawing == column_ ||
                       sweep_.stop.load();
            };
            if (!room()) {
                // The drawing has to move on for this worker to go on: it must not sleep
                // through its batch while the batch waits for this column.
                ++sweep_.backlogged;
                sweep_.handed_over.notify_all();
                sweep_.drawing_moved.wait(lock, room);
                --sweep_.backlogged;
            }
            // The drawing thread is woken when its batch is done, when a worker waits for it,
            // and at each hand-over of a long column it is drawing or about to draw.
            wanted = done ? first_undone > sweep_.wake_after || sweep_.backlogged > 0
                          : column_ == first_undone;
        }
        pending_.clear();
        if (wanted) sweep_.handed_over.notify_all();
    }

    Sweep& sweep_;
    const int16_t column_;
    const uint64_t skip_;
    SimParams p_;
    PlotTrack track_ = {0, 0, 0, 0};
    uint64_t passes_ = 0;
    std::vector<StrobeRecord> pending_;
};

void end_sweep(Sweep& sweep) {
    {
        std::lock_guard<std::mutex> lock(sweep.mutex);
        sweep.stop = true;
    }
    sweep.handed_over.notify_all();
    sweep.drawing_moved.notify_all();
}

// A worker leaves, `lost` (if any) unfinished: the drawing thread takes that column, and
// every column nobody took once no worker is left.
void leave(Sweep& sweep, int lost) {
    {
        std::lock_guard<std::mutex> lock(sweep.mutex);
        if (lost >= 0) sweep.slots[size_t(lost)].lost = true;
        --sweep.live;
    }
    sweep.handed_over.notify_all();
}

// The drawing thread starts on `column`: the workers waiting for it to move on are told, and
// the plotter's memory is the column's, as the sequential sweep's driver clears it.
void start_drawing(Sweep& sweep, int16_t column) {
    {
        std::lock_guard<std::mutex> lock(sweep.mutex);
        sweep.drawing = column;
    }
    sweep.drawing_moved.notify_all();
    plot_track.has_prev = 0;  // as the driver clears it
}

template <class Law, class Driver>
void work(Sweep& sweep) {
    while (!sweep.stop.load()) {
        int column = sweep.next_column.fetch_add(1);
        if (column >= COLUMNS) break;
        try {
            ColumnRun<Law, Driver, ColumnMode::worker> run(sweep, int16_t(column));
            run.compute();
        } catch (...) {
            // Refused memory for its records (nothing else a worker does can throw): one
            // worker fewer, and its column goes to the drawing thread.
            leave(sweep, column);
            return;
        }
    }
    leave(sweep, -1);
}

// `body` on what its workers share (the sweep itself, or what a lockstep sweep's workers
// share besides), as the pool's threads call it.
template <class Shared, void (*body)(Shared&)>
void run_shared(void* shared) {
    body(*static_cast<Shared*>(shared));
}

// What a build without threads has in place of a crew: no thread, and so no thread library
// in the module at all.
struct NoCrew {
    NoCrew(void (*)(void*), void*) {}
    static bool add() { return false; }
    static void wait() {}
    static unsigned size() { return 0; }
};
using Crew = std::conditional_t<platform::THREADS_BUILT, sweep_pool::Crew, NoCrew>;

// The workers of one sweep, threads of the pool (sweep_pool.h); told to stop when it goes,
// however the sweep ends, and waited for until every one has left it.
class Workers {
  public:
    // As many of `count` as the system gives, each running `body` on `shared`.
    Workers(Sweep& sweep, unsigned count, void (*body)(void*), void* shared)
        : sweep_(sweep), crew_(body, shared) {
        if constexpr (!platform::THREADS_BUILT) return;
        for (unsigned i = 0; i < count; ++i) {
            {
                std::lock_guard<std::mutex> lock(sweep.mutex);
                ++sweep.live;  // before it starts, so that its leaving is counted
            }
            bool given = false;
            try {
                if (sweep_refusal) sweep_refusal(SweepRequest::worker_thread, i);
                given = crew_.add();
            } catch (const std::exception&) {  // std::system_error, std::bad_alloc
            }
            if (!given) {
                std::lock_guard<std::mutex> lock(sweep.mutex);
                --sweep.live;
                break;
            }
        }
    }
    ~Workers() {
        end_sweep(sweep_);
        crew_.wait();
    }
    Workers(const Workers&) = delete;
    Workers& operator=(const Workers&) = delete;
    bool empty() const { return crew_.size() == 0; }

  private:
    Sweep& sweep_;
    Crew crew_;
};

// The rest of a column no worker will finish, from its pass `skip` on, on this thread.
template <class Law, class Driver>
bool compute_column_here(Sweep& sweep, int16_t column, uint64_t skip) {
    ColumnRun<Law, Driver, ColumnMode::drawing_thread> run(sweep, column, skip);
    return run.compute();
}

// The key tests up to pass `to` of the column being drawn, from `made` on, as its run makes
// them one a pass: false when one read Esc. Any other key is read and swallowed.
bool key_tests_to(uint64_t to, uint64_t& made) {
    while (made < to) {
        const uint64_t n = to - made;
        const uint64_t quiet = platform::console_status_tests(n);
        made += quiet;
        if (quiet == n) break;
        ++made;  // that test found a key
        if (read_char() == KEY_ESC) return false;
    }
    return true;
}

// Replays one column on the program's thread. False when a key test read Esc.
template <class Law, class Driver>
bool draw_column(Sweep& sweep, int16_t column, std::vector<StrobeRecord>& batch) {
    start_drawing(sweep, column);

    uint64_t passes_drawn = 0;
    for (;;) {
        uint64_t passes;
        bool done, orphaned;
        {
            std::unique_lock<std::mutex> lock(sweep.mutex);
            ColumnSlot& slot = sweep.slots[size_t(column)];
            sweep.wake_after = int16_t(std::min(column + DRAWING_BATCH - 1, COLUMNS - 1));
            sweep.handed_over.wait(lock, [&] {
                return slot.passes > passes_drawn || slot.done || slot.lost || sweep.live == 0;
            });
            batch.clear();
            std::swap(batch, slot.records);
            passes = slot.passes;
            done = slot.done;
            // With no worker left, a column not done was lost or never taken.
            orphaned = !done && (slot.lost || sweep.live == 0);
        }
        // Pass by pass: the plotter's call comes before the pass's key test.
        for (const StrobeRecord& r : batch) {
            if (!key_tests_to(r.pass, passes_drawn)) return false;
            draw_record(sweep, column, r);
        }
        if (!key_tests_to(passes, passes_drawn)) return false;
        if (done) return true;
        if (orphaned) return compute_column_here<Law, Driver>(sweep, column, passes_drawn);
    }
}

template <class Law, class Driver>
void sweep_in_parallel(const SimParams& p, AccelFn accel, Integrator run, unsigned workers) {
    Sweep sweep(p);
    Workers threads(sweep, workers, run_shared<Sweep, work<Law, Driver>>, &sweep);
    if (threads.empty()) {
        sweep_columns(p, accel, run);
        return;
    }
    std::vector<StrobeRecord> batch;
    for (plot_track.prev_x = 0; plot_track.prev_x < COLUMNS; ++plot_track.prev_x) {
        if (!draw_column<Law, Driver>(sweep, plot_track.prev_x, batch)) break;
    }
}

// ---- The constant-step sweep in lockstep ----
//
// Blocks of LANES neighbouring columns (block b: columns b LANES ...) run in lockstep
// (lanes.h), a chunk of passes at a time, on the workers or, when no worker is left to take
// them, on the drawing thread itself; after each chunk every column's records go to its slot
// as a ColumnRun's would, and the drawing thread replays them column by column as above.
//
// The work is handed out in pieces, the next piece to the first worker free. Time first: a
// piece is one chunk (PASSES_PER_HANDOVER passes) of one block, and a free worker takes the
// block fewest chunks along that no other worker holds. So all the blocks move through the
// run together, each chunk's shared sines are used by every block while they are fresh, and
// the last pieces are a fraction of a millisecond each: no worker idles at the end while
// another finishes a whole block, and none waits behind a worker the system has put aside
// while another block is free. What a column computes does not depend on who computes it or
// when, so the screen is the same however the pieces fall.
//
// Memory: the blocks' states (LaneState, under 1 KB each) live with the sweep, and a chunk's
// records are a LaneEvents (38 KB), one per worker, taken as it starts, and one for the drawing
// thread; the pass loop allocates nothing. A column's slot holds its records until they are
// drawn, 16 bytes each. With time first, every column of the sweep is running until nearly
// the end while only the first is drawn, so time first is taken only when no column can record
// more than LANE_BACKLOG / 2 calls in the whole run (records_fit_backlog: a call records only
// in a new drive cycle); a default sweep records about eight. A longer sweep runs block by
// block as a piece each: a running column ahead of the one being drawn keeps at most
// LANE_BACKLOG + LaneEvents::CAPACITY records (a block about 1.2 MB, 47 MB for all 40), and its
// worker waits for the drawing before it computes more. The column being drawn cannot finish
// while its block waits, so once the drawing is in a block (and, time first, always), a later
// column of it with a full backlog leaves the block instead: the drawing thread later draws
// what it has and computes the rest of that column alone (compute_column_here), as it does for
// a lost column.
constexpr int BLOCKS = COLUMNS / LANES;
static_assert(COLUMNS % LANES == 0);
constexpr size_t LANE_BACKLOG = 4096;

// Whether no column of the sweep can record more than LANE_BACKLOG / 2 calls. The plotter is
// called at times from t0 on, which the run reaches from 0 and stops a step past t0 + D; a call
// records only as the first of the run or the first in a new drive cycle (a cycle is
// 2 pi / |w| long, more than 6 / |w|). False for anything not a number.
bool records_fit_backlog(const SimParams& p) {
    const double span =
        std::fabs(p.start_time) + std::fabs(p.start_time + p.duration) + std::fabs(p.accuracy);
    return span * std::fabs(p.drive_frequency) / 6 + 2 < double(LANE_BACKLOG / 2);
}

template <class Law>
class BlockRun {
  public:
    BlockRun(Sweep& sweep, int block) : sweep_(sweep), first_(int16_t(block * LANES)) {
        double forces[LANES];
        for (int i = 0; i < LANES; ++i)
            forces[i] = column_force(int16_t(first_ + i), sweep.menu_force);
        start_lanes(state_, sweep.base, forces, (uint32_t(1) << LANES) - 1);
    }

    bool covers(int16_t column) const { return column >= first_ && column < first_ + LANES; }
    uint64_t passes() const { return state_.passes; }
    bool running() const { return state_.running != 0; }

    // One chunk of passes, at most up to pass `to`, its records in `events`, handed over to
    // the columns' slots. False once no column of the block runs, or the sweep has ended. On a
    // worker, it may wait for the drawing (a full backlog) when `may_wait`, and asks the test
    // hook before it stores records; on the drawing thread it never waits.
    template <ColumnMode MODE>
    bool compute_chunk(LaneEvents& events, uint64_t to, bool may_wait) {
        const uint32_t reporting = state_.running;
        uint64_t passes = std::min(to - state_.passes, PASSES_PER_HANDOVER);
        const StepSines* sines = sweep_.sines.at(state_.passes, passes);
        advance_lanes<Law>(sweep_.lanes, state_, events, passes, sines);
        hand_over<MODE>(events, reporting, may_wait);
        return running() && !sweep_.stop.load(std::memory_order_relaxed);
    }

    // Every column of the block that its run has not finished: a worker that leaves it, or a
    // drawing thread refused memory, leaves them to compute_column_here. Under the mutex.
    void lose_unfinished() {
        for (int i = 0; i < LANES; ++i) {
            ColumnSlot& slot = sweep_.slots[size_t(first_ + i)];
            if (!slot.done) slot.lost = true;
        }
        state_.running = 0;
    }

  private:
    static bool runs(uint32_t lanes, int i) { return (lanes >> i) & 1; }

    template <ColumnMode MODE>
    void hand_over(const LaneEvents& events, uint32_t reporting, bool may_wait) {
        if constexpr (MODE == ColumnMode::worker) {
            if (sweep_refusal)
                for (int i = 0; i < LANES; ++i)
                    if (runs(reporting, i))
                        sweep_refusal(SweepRequest::worker_records, unsigned(first_ + i));
        }
        bool wanted;
        {
            std::unique_lock<std::mutex> lock(sweep_.mutex);
            for (int i = 0; i < LANES; ++i)
                if (runs(reporting, i)) store(events, i);
            for (;;) {
                bool wait = false;
                for (int i = 0; i < LANES; ++i) {
                    const int16_t column = int16_t(first_ + i);
                    ColumnSlot& slot = sweep_.slots[size_t(column)];
                    if (!runs(state_.running, i) || slot.records.size() < LANE_BACKLOG ||
                        sweep_.drawing == column)
                        continue;
                    if (sweep_.drawing >= first_ || !may_wait) {
                        slot.lost = true;  // the drawing thread finishes it
                        state_.running &= ~(uint32_t(1) << i);
                    } else {
                        wait = true;
                    }
                }
                if (!wait || sweep_.stop.load()) break;
                sweep_.drawing_moved.wait(lock);
            }
            wanted = covers(sweep_.drawing);
        }
        if (wanted) sweep_.handed_over.notify_all();
    }

    // Lane i's calls of the chunk into its column's slot, and its passes. Under the mutex; a
    // slot refused room keeps what it had, consistent with its passes.
    void store(const LaneEvents& events, int i) {
        ColumnSlot& slot = sweep_.slots[size_t(first_ + i)];
        size_t calls = 0;
        for (unsigned k = 0; k < events.count; ++k)
            calls += events.row[k][i] != LaneEvents::NO_CALL;
        slot.records.reserve(slot.records.size() + calls);
        for (unsigned k = 0; k < events.count; ++k) {
            const int32_t row = events.row[k][i];
            if (row == LaneEvents::NO_CALL) continue;
            const bool drawn = row != LaneEvents::NO_PIXEL;
            slot.records.push_back(
                {events.pass[k], events.cycle[k], drawn ? int16_t(row) : int16_t(0), drawn});
        }
        const bool finished = !runs(state_.running, i);
        slot.passes = finished ? state_.end_pass[i] : state_.passes;
        slot.done = finished;
    }

    Sweep& sweep_;
    const int16_t first_;
    LaneState state_;
};

// What a lockstep sweep's workers and drawing thread share besides the Sweep: every block's
// state and the hand-out of pieces. Under sweep.mutex: pieces_done and ended.
template <class Law>
struct Lockstep {
    Lockstep(Sweep& s, bool by_time) : sweep(s), time_first(by_time) {
        for (int b = 0; b < BLOCKS; ++b) blocks[size_t(b)].emplace(s, b);
    }

    // The next piece for a worker: its block, and the pass it runs the block to; false when
    // none is left. Block by block: the next block nobody has taken. Time first: of the
    // blocks no worker holds, the one fewest chunks along (the first of those), so that the
    // blocks stay together and a worker waits only when every block left is held (near the
    // end, for a moment), never behind a worker the system has put aside.
    bool take(int& block, uint64_t& to) {
        if (!time_first) {
            const uint64_t piece = next_piece.fetch_add(1);
            if (piece >= uint64_t(BLOCKS)) return false;
            block = int(piece);
            to = UINT64_MAX;
            return true;
        }
        std::unique_lock<std::mutex> lock(sweep.mutex);
        for (;;) {
            if (sweep.stop.load() || blocks_ended == BLOCKS) return false;
            int best = -1;
            for (int b = 0; b < BLOCKS; ++b) {
                const size_t i = size_t(b);
                if (!ended[i] && !held[i] &&
                    (best < 0 || pieces_done[i] < pieces_done[size_t(best)]))
                    best = b;
            }
            if (best >= 0) {
                held[size_t(best)] = true;
                block = best;
                to = (pieces_done[size_t(best)] + 1) * PASSES_PER_HANDOVER;
                return true;
            }
            sweep.drawing_moved.wait(lock);
        }
    }

    // A worker's piece of `block` is over (and, when it left the block, the block too).
    void piece_over(int block) {
        {
            std::lock_guard<std::mutex> lock(sweep.mutex);
            held[size_t(block)] = false;
            ++pieces_done[size_t(block)];
            if (!ended[size_t(block)] && !blocks[size_t(block)]->running()) {
                ended[size_t(block)] = true;
                ++blocks_ended;
            }
        }
        if (time_first) sweep.drawing_moved.notify_all();
    }

    Sweep& sweep;
    const bool time_first;
    std::array<std::optional<BlockRun<Law>>, BLOCKS> blocks;
    std::array<uint64_t, BLOCKS> pieces_done{};
    std::array<bool, BLOCKS> ended{};
    std::array<bool, BLOCKS> held{};  // a worker runs a piece of it
    int blocks_ended = 0;
    std::atomic<uint64_t> next_piece{0};  // block by block
};

template <class Law>
void lockstep_work(Lockstep<Law>& lockstep) {
    Sweep& sweep = lockstep.sweep;
    std::unique_ptr<LaneEvents> events;
    try {
        events = std::make_unique<LaneEvents>();
    } catch (const std::bad_alloc&) {
        leave(sweep, -1);
        return;
    }
    while (!sweep.stop.load()) {
        int block;
        uint64_t to;
        if (!lockstep.take(block, to)) break;
        BlockRun<Law>& run = *lockstep.blocks[size_t(block)];
        try {
            while (run.passes() < to && run.template compute_chunk<ColumnMode::worker>(
                                            *events, to, !lockstep.time_first)) {
            }
        } catch (...) {
            // Refused memory for records: one worker fewer, its columns to the drawing thread.
            {
                std::lock_guard<std::mutex> lock(sweep.mutex);
                run.lose_unfinished();
            }
            lockstep.piece_over(block);
            leave(sweep, -1);
            return;
        }
        lockstep.piece_over(block);
    }
    leave(sweep, -1);
}

// The drawing thread's side of the lockstep sweep: the column being drawn from its slot, and
// the block it computes itself, from where the workers left it, when no worker is left.
template <class Law>
class LockstepDrawing {
  public:
    explicit LockstepDrawing(Lockstep<Law>* lockstep)
        : sweep_(lockstep->sweep), lockstep_(lockstep) {
        try {
            events_ = std::make_unique<LaneEvents>();
        } catch (const std::bad_alloc&) {
            // No lockstep here: a column no worker computes is computed alone.
        }
    }

    // Replays column `column`; false when a key test read Esc.
    bool draw_column(int16_t column) {
        start_drawing(sweep_, column);

        uint64_t passes_drawn = 0;
        for (;;) {
            const bool here = block_ && block_->covers(column);
            uint64_t passes;
            bool done, lost, orphaned;
            {
                std::unique_lock<std::mutex> lock(sweep_.mutex);
                ColumnSlot& slot = sweep_.slots[size_t(column)];
                if (!here)
                    sweep_.handed_over.wait(lock, [&] {
                        return slot.passes > passes_drawn || slot.done || slot.lost ||
                               sweep_.live == 0;
                    });
                batch_.clear();
                std::swap(batch_, slot.records);
                passes = slot.passes;
                done = slot.done;
                lost = !done && slot.lost;
                orphaned = !done && !lost && !here && sweep_.live == 0;
            }
            for (const StrobeRecord& r : batch_) {
                if (!key_tests_to(r.pass, passes_drawn)) return false;
                draw_record(sweep_, column, r);
            }
            if (!key_tests_to(passes, passes_drawn)) return false;
            if (done) return true;
            if (lost || (orphaned && !events_))
                return compute_column_here<Law, FixedDriver>(sweep_, column, passes_drawn);
            // No worker is left to touch the blocks: this thread runs the column's on.
            if (orphaned) block_ = &*lockstep_->blocks[size_t(column / LANES)];
            if (block_ && block_->covers(column)) compute_here();
        }
    }

  private:
    // A chunk of the drawing thread's own block; refused memory for its records, the
    // block's unfinished columns are computed alone.
    void compute_here() {
        try {
            if (!block_->template compute_chunk<ColumnMode::drawing_thread>(*events_, UINT64_MAX,
                                                                            false))
                block_ = nullptr;
        } catch (const std::bad_alloc&) {
            std::lock_guard<std::mutex> lock(sweep_.mutex);
            block_->lose_unfinished();
            block_ = nullptr;
        }
    }

    Sweep& sweep_;
    Lockstep<Law>* const lockstep_;
    std::unique_ptr<LaneEvents> events_;
    BlockRun<Law>* block_ = nullptr;
    std::vector<StrobeRecord> batch_;
};

template <class Law>
void sweep_in_lockstep(const SimParams& p, unsigned workers) {
    Sweep sweep(p);
    // With the sweep, not on the stack: the blocks' states are tens of kilobytes.
    std::unique_ptr<Lockstep<Law>> lockstep(new (std::nothrow)
                                                Lockstep<Law>(sweep, records_fit_backlog(p)));
    if (!lockstep) {
        // Refused even that: every column alone, as the sequential sweep runs them.
        sweep_columns(p, Law::accel, integrate_fixed);
        return;
    }
    Workers threads(sweep, workers, run_shared<Lockstep<Law>, lockstep_work<Law>>, lockstep.get());
    LockstepDrawing<Law> drawing(lockstep.get());
    for (plot_track.prev_x = 0; plot_track.prev_x < COLUMNS; ++plot_track.prev_x) {
        if (!drawing.draw_column(plot_track.prev_x)) break;
    }
}

}  // namespace

void (*sweep_refusal)(SweepRequest request, unsigned n) = nullptr;

unsigned sweep_workers() {
    unsigned threads = platform::worker_threads();
    return threads <= 1 ? 0 : threads;
}

void run_sweep(const SimParams& p, AccelFn accel, Integrator run) {
    unsigned workers = sweep_workers();
    if (run == integrate_fixed) {
        run_sweep_lockstep(p, accel, workers);
    } else if (workers == 0) {
        run_sweep_sequential(p, accel, run);
    } else {
        run_sweep_parallel(p, accel, run, workers);
    }
}

void run_sweep_sequential(const SimParams& p, AccelFn accel, Integrator run) {
    sweep_columns(p, accel, run);
}

void run_sweep_parallel(const SimParams& p, AccelFn accel, Integrator run, unsigned workers) {
    auto sequential = [&] { run_sweep_sequential(p, accel, run); };
    if (!platform::THREADS_BUILT || workers < 1) return sequential();
    with_program_law(
        accel,
        [&](auto law) {
            with_program_driver(
                run,
                [&](auto driver) {
                    using Law = typename decltype(law)::type;
                    using Driver = typename decltype(driver)::type;
                    sweep_in_parallel<Law, Driver>(p, accel, run, workers);
                },
                sequential);
        },
        sequential);
}

void run_sweep_lockstep(const SimParams& p, AccelFn accel, unsigned workers) {
    with_program_law(
        accel, [&](auto law) { sweep_in_lockstep<typename decltype(law)::type>(p, workers); },
        [&] {
            if (workers == 0) return run_sweep_sequential(p, accel, integrate_fixed);
            run_sweep_parallel(p, accel, integrate_fixed, workers);
        });
}
