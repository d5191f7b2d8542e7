// Planar graphics: draw_line across the whole 640-pixel width (four plane passes; the
// plotters draw one line per step) and a save plus restore of the whole screen (one of each
// per plot).
#include <benchmark/benchmark.h>

#include <cstdint>
#include <vector>

#include "bench/medians.h"
#include "planar/planar.h"
#include "platform/machine.h"

namespace {

struct PlanarScreen {
    PlanarScreen() {
        platform::set_current(&machine);
        set_video_mode(0x12);
    }
    ~PlanarScreen() { platform::set_current(nullptr); }
    platform::Machine machine;
};

void BM_draw_line_full_width(benchmark::State& state) {
    PlanarScreen screen;
    int16_t y = 0;
    for (auto _ : state) {
        // A shallow slope, so the minor step is taken too, in replace mode as the plotters do.
        draw_line(0, y, 639, int16_t(y + 7), 0x0B, 0);
        y = int16_t((y + 1) % 472);
    }
    benchmark::DoNotOptimize(screen.machine.plane(0)[0]);
}
BENCHMARK(BM_draw_line_full_width)->Unit(benchmark::kMicrosecond)->Apply(five_medians);

// The short segments of a plot: a few pixels each, as the displacement graph draws them.
void BM_draw_line_short(benchmark::State& state) {
    PlanarScreen screen;
    int16_t x = 0;
    for (auto _ : state) {
        draw_line(x, 200, int16_t(x + 3), 202, 0x0F, 0);
        x = int16_t((x + 3) % 636);
    }
    benchmark::DoNotOptimize(screen.machine.plane(0)[0]);
}
BENCHMARK(BM_draw_line_short)->Apply(five_medians);

void BM_save_restore_full_screen(benchmark::State& state) {
    PlanarScreen screen;
    std::vector<uint8_t> image(4 + 4 * 80 * 480);
    for (auto _ : state) {
        save_screen(0, 0, image.data(), 640, 480);
        restore_screen(0, 0, image.data());
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_save_restore_full_screen)->Unit(benchmark::kMicrosecond)->Apply(five_medians);

}  // namespace
