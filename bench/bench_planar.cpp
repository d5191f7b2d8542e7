// Planar graphics timings: a line across the whole 640-pixel width (four plane passes; the
// target is under 15 us) and a save plus restore of the whole screen (under 200 us).
#include <benchmark/benchmark.h>

#include <cstdint>
#include <vector>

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

void BM_FullWidthLine(benchmark::State& state) {
    PlanarScreen screen;
    int16_t y = 0;
    for (auto _ : state) {
        // A shallow slope, so the minor step is taken too, in replace mode as the plotters do.
        draw_line(0, y, 639, int16_t(y + 7), 0x0B, 0);
        y = int16_t((y + 1) % 472);
    }
    benchmark::DoNotOptimize(screen.machine.plane(0)[0]);
}
BENCHMARK(BM_FullWidthLine)->Unit(benchmark::kMicrosecond);

void BM_SaveRestoreFullScreen(benchmark::State& state) {
    PlanarScreen screen;
    std::vector<uint8_t> image(4 + 4 * 80 * 480);
    for (auto _ : state) {
        save_screen(0, 0, image.data(), 640, 480);
        restore_screen(0, 0, image.data());
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_SaveRestoreFullScreen)->Unit(benchmark::kMicrosecond);

}  // namespace
