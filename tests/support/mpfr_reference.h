// MPFR's correctly rounded answers, for the tests and the fuzz target that hold the sine and
// the step control's roots to them (native only: the browser build has no MPFR).
#pragma once

#include <mpfr.h>

// sin x rounded to the nearest double, as MPFR computes it.
inline double mpfr_sine(double x) {
    mpfr_t y;
    mpfr_init2(y, 53);
    mpfr_set_d(y, x, MPFR_RNDN);
    mpfr_sin(y, y, MPFR_RNDN);
    const double r = mpfr_get_d(y, MPFR_RNDN);
    mpfr_clear(y);
    return r;
}

// x^(1/n) rounded to the nearest double.
inline double mpfr_root(double x, unsigned long n) {
    mpfr_t y;
    mpfr_init2(y, 53);
    mpfr_set_d(y, x, MPFR_RNDN);
    mpfr_rootn_ui(y, y, n, MPFR_RNDN);
    const double r = mpfr_get_d(y, MPFR_RNDN);
    mpfr_clear(y);
    return r;
}
