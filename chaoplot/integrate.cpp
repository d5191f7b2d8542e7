// The program's two integration drivers, adaptive and constant step, on the parameters they
// are given and the program-wide plotter memory, polling the keyboard once per pass.
#include "chaoplot/integrate.h"

#include "chaoplot/dispatch.h"
#include "chaoplot/params.h"
#include "chaoplot/plot.h"
#include "common/console.h"
#include "platform/pc.h"

static_assert(DRIVER_KEY_ESC == pc::ESC, "the drivers end a run on the keyboard's Esc");

namespace {

// The keyboard test of the drivers: at most one key a pass; any code but Esc is swallowed.
struct KeyboardPoll {
    void operator()(int16_t& k) const {
        if (key_available()) k = read_char();
    }
};

template <class Driver>
int16_t program_run(const SimParams& p, AccelFn accel, PlotFn plot) {
    auto draw = [&p, plot](double t, double x, double v, double a) { plot(p, t, x, v, a); };
    return with_force(p, accel, [&](auto& force) {
        return Driver::run(p, plot_track, force, draw, KeyboardPoll{});
    });
}

}  // namespace

int16_t integrate_adaptive(const SimParams& p, AccelFn accel, PlotFn plot) {
    return program_run<AdaptiveDriver>(p, accel, plot);
}

int16_t integrate_fixed(const SimParams& p, AccelFn accel, PlotFn plot) {
    return program_run<FixedDriver>(p, accel, plot);
}
