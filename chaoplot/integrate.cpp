// The program's two integration drivers, adaptive and constant step, on the program-wide
// parameters and plotter memory, polling the keyboard once per pass.
#include "chaoplot/integrate.h"

#include "chaoplot/dispatch.h"
#include "chaoplot/params.h"
#include "chaoplot/plot.h"
#include "common/console.h"

namespace {

// The keyboard test of the drivers: at most one key a pass; any code but Esc is swallowed.
struct KeyboardPoll {
    void operator()(int16_t& k) const {
        if (key_available()) k = read_char();
    }
};

template <class Driver>
int16_t program_run(AccelFn accel, PlotFn plot) {
    return with_force(params, accel, [&](auto& force) {
        return Driver::run(params, plot_track, force, plot, KeyboardPoll{});
    });
}

}  // namespace

int16_t integrate_adaptive(AccelFn accel, PlotFn plot) {
    return program_run<AdaptiveDriver>(accel, plot);
}

int16_t integrate_fixed(AccelFn accel, PlotFn plot) {
    return program_run<FixedDriver>(accel, plot);
}
