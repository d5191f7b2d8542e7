// The full default bifurcation sweep as the "G" key runs it: 640 adaptive runs of 50 time
// units, one per screen column, drawn on the planar screen. Sequential; the reference for a
// parallel sweep.
#include <benchmark/benchmark.h>

#include "chaoplot/menu.h"
#include "chaoplot/params.h"
#include "common/memory.h"
#include "platform/machine.h"

namespace {

void BM_default_bifurcation_sweep(benchmark::State& state) {
    platform::Machine machine;
    platform::set_current(&machine);
    screen_copy = static_cast<ScreenImage*>(checked_far_alloc(153604));
    set_video_mode(0x12);
    save_screen(0, 0, screen_copy, 640, 480);
    for (auto _ : state) {
        params = DEFAULT_PARAMS;
        choices = DEFAULT_CHOICES;
        choices.graph_type = 4;
        // With no key queued the sweep runs to its end, and the wait for a key after it ends
        // the run (there is no host to deliver one).
        try {
            run_plot();
        } catch (const platform::ProgramExit&) {
        }
    }
    release_far_block(screen_copy);
    screen_copy = nullptr;
    platform::set_current(nullptr);
}
BENCHMARK(BM_default_bifurcation_sweep)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace
