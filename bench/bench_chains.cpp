// One frame's work of each chain program: the physics pass, the 32 clipped segments and the
// page clear, on a swinging chain or string taken from a mouseless run.
#include <benchmark/benchmark.h>

#include "bench/medians.h"
#include "chains/chains.h"
#include "platform/machine.h"
#include "unchained/display.h"

namespace {

void BM_chain2d_frame_work(benchmark::State& state) {
    platform::Machine machine;
    platform::set_current(&machine);
    machine.set_mouse_present(false);
    ChainNodes start;
    ChainControls controls;
    chain2d_start(start, controls);
    for (int f = 0; f < 40; ++f) chain2d_frame(start, controls);  // well into the swing

    for (auto _ : state) {
        ChainNodes nodes = start;
        advance_chain(nodes, controls);
        draw_chain(controls.draw_page, nodes);
        clear_page(controls.draw_page);
        benchmark::DoNotOptimize(nodes.pos_x[16]);
    }
    platform::set_current(nullptr);
}
BENCHMARK(BM_chain2d_frame_work)->Apply(five_medians);

void BM_string1d_frame_work(benchmark::State& state) {
    platform::Machine machine;
    platform::set_current(&machine);
    machine.set_mouse_present(false);
    StringNodes start;
    ChainControls controls;
    string1d_start(start, controls);
    for (int f = 0; f < 40; ++f) string1d_frame(start, controls);

    for (auto _ : state) {
        StringNodes nodes = start;
        advance_axis(nodes.pos_y, nodes.vel_y, nodes.half_y, controls.stiffness_shift,
                     controls.damping);
        draw_string(controls.draw_page, nodes);
        clear_page(controls.draw_page);
        benchmark::DoNotOptimize(nodes.pos_y[16]);
    }
    platform::set_current(nullptr);
}
BENCHMARK(BM_string1d_frame_work)->Apply(five_medians);

}  // namespace
