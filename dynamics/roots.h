// root4(x) and root5(x): the fourth and fifth roots of x, correctly rounded (the double nearest
// to the exact root), the step control's e^(1/4) and e^(1/5). The C library's pow rounds
// about one result in a thousand to the other neighbour from one library to the next (glibc's
// and the browser's musl differ there), and an adaptive run's steps, and with them a chaotic
// run's picture, follow every last bit; correctly rounded, the roots are the same everywhere.
//
// How: a first guess y (two square roots for the fourth root, within an ulp; for the fifth a
// table of 128 roots and a binomial series, basic operations only and cheaper than pow, within
// 2^-39), the residual x - y^n in double-double (Dekker's products, their halves split by
// masking, so that no contraction can change them), and y + c with c = (x - y^n) y / (n x),
// the root to within 2^-23 ulp. Where y + c lies that near a midpoint between two doubles, the
// midpoint's n-th power is compared with x exactly, in integers.
#pragma once

namespace roots {

// The exact comparison of the midpoint between a and its upper neighbour, raised to n, with
// x: -1, 0 or 1 as mid^n < x, = x, > x; for a within a few ulps of x's root, as
// correctly_rounded_root has them. For the tests too.
int compare_midpoint_power(double a, int n, double x);

// The fifth root's first guess, within 2^-39 relative for 2^-900 <= x < 2^900, which the
// rounding test's margin relies on. For the tests too.
double fifth_root_guess(double x);

// The correctly rounded n-th root of x (n = 4 or 5; root4, root5 below), any double: pow's value
// for the special cases (+0 and -0 give +0, +inf gives +inf, a negative x or NaN gives NaN).
double correctly_rounded_root(double x, int n);

}  // namespace roots

namespace roots {
double root4(double x);
double root5(double x);
}  // namespace roots
using roots::root4;
using roots::root5;
