// The adaptive integration driver: RK4 with step doubling, an error estimate from the two
// results, step-size control and local extrapolation, polling Esc once per accepted step.
// The algorithm itself is adaptive_core (integrate_core.h).
#include "chaoplot/integrate.h"
#include "chaoplot/integrate_core.h"
#include "chaoplot/params.h"

// The program's own laws get an instantiation each, in which the compiler sees the law and
// shares the drive terms of equal times; any other law is called through its pointer.
int16_t integrate_adaptive(AccelFn accel, PlotFn plot) {
    if (accel == quartic_accel) {
        LawForce<QuarticLaw> force(params);
        return adaptive_core(params, plot_track, force, plot, KeyboardPoll{});
    }
    if (accel == cubic_accel) {
        LawForce<CubicLaw> force(params);
        return adaptive_core(params, plot_track, force, plot, KeyboardPoll{});
    }
    PointerForce force(accel);
    return adaptive_core(params, plot_track, force, plot, KeyboardPoll{});
}
