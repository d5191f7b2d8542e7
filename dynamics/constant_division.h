// x / D for an integer constant D, the divisions by 6 and 15 of the fourth-order step and of
// its extrapolation, written once so that a vector type may give a faster sequence of the
// very same correctly rounded quotient (dynamics/lane_division.h, the lanes' AVX2 path).
#pragma once

// The real division: T is double or a vector (or pack) of doubles.
template <int D, class T>
[[gnu::always_inline]] inline T divided_by(T x) {
    return x / double(D);
}
