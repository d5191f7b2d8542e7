// The constant-step integration driver: RK4 with step doubling used only to correct the
// result, the step being the accuracy parameter; polls Esc once per step. The algorithm
// itself is fixed_core (integrate_core.h).
#include "chaoplot/integrate.h"
#include "chaoplot/integrate_core.h"
#include "chaoplot/params.h"

// One instantiation per law of the program, as in integrate_adaptive.
int16_t integrate_fixed(AccelFn accel, PlotFn plot) {
    if (accel == quartic_accel) {
        LawForce<QuarticLaw> force(params);
        return fixed_core(params, plot_track, force, plot, KeyboardPoll{});
    }
    if (accel == cubic_accel) {
        LawForce<CubicLaw> force(params);
        return fixed_core(params, plot_track, force, plot, KeyboardPoll{});
    }
    PointerForce force(accel);
    return fixed_core(params, plot_track, force, plot, KeyboardPoll{});
}
