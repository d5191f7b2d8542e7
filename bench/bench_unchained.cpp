// The per-frame work of the chain programs on the unchained screen: a short clipped segment
// (32 of them a frame), one that crosses the screen's edge, and the clearing of a page (once
// a frame).
#include <benchmark/benchmark.h>

#include <cstdint>

#include "bench/medians.h"
#include "planar/planar.h"
#include "platform/machine.h"
#include "unchained/display.h"
#include "unchained/lines.h"

namespace {

// A machine on the 320x240 unchained screen, current for as long as the benchmark runs.
struct UnchainedScreen {
    platform::Machine machine;
    UnchainedScreen() {
        platform::set_current(&machine);
        for (int r = 0; r < 240; ++r) row_offset[r] = uint16_t(80 * r);
        set_video_mode(0x13);
        unchain_display();
        set_vertical_mode(5);
        clear_display_memory();
    }
    ~UnchainedScreen() { platform::set_current(nullptr); }
};

void BM_draw_clipped_line_short(benchmark::State& state) {
    UnchainedScreen screen;
    int16_t y = 100;
    for (auto _ : state) {
        draw_clipped_line(0x8000, 150, y, 160, int16_t(y + 4), 15);
        y = int16_t(y == 120 ? 100 : y + 1);
    }
    benchmark::DoNotOptimize(screen.machine.plane(0)[0x8000 + 100 * 80 + 37]);
}
BENCHMARK(BM_draw_clipped_line_short)->Apply(five_medians);

void BM_draw_clipped_line_crossing_the_edge(benchmark::State& state) {
    UnchainedScreen screen;
    for (auto _ : state) draw_clipped_line(0x8000, -4, 10, 6, 14, 15);
}
BENCHMARK(BM_draw_clipped_line_crossing_the_edge)->Apply(five_medians);

void BM_clear_page(benchmark::State& state) {
    UnchainedScreen screen;
    for (auto _ : state) {
        clear_page(0x8000);
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_clear_page)->Unit(benchmark::kMicrosecond)->Apply(five_medians);

}  // namespace
