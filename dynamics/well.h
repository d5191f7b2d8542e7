// The driven well of chaoplot as a system for the Lab's integrator: x'' = F sin(w t) - b x' -
// V'(x), the same force laws (dynamics/force_laws.h) in the same order of operations, and the
// drive's sine the correctly rounded one every build shares.
#pragma once

#include "dynamics/force_laws.h"

namespace dynamics {

enum class Well { quartic, cubic };

struct WellParams {
    double b = 0.05;  // friction
    double F = 7.5;   // drive amplitude
    double w = 1;     // drive frequency (radians per time unit)
    Well well = Well::quartic;
};

// y = (x, v).
struct WellSystem {
    WellParams p;
    void operator()(double t, const double* y, double* dy) const {
        dy[0] = y[1];
        const double rest = p.well == Well::quartic ? QuarticLaw::rest(y[0], y[1], p.b)
                                                    : CubicLaw::rest(y[0], y[1], p.b);
        dy[1] = drive_term(t, p.w, p.F) + rest;
    }
};

}  // namespace dynamics
