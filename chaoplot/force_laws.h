// The program's force laws as types, and the one list of them that the drivers and the sweep
// look a force law up in: a law on the list gets its own instantiation of the integration
// (the compiler sees the law and shares the drive terms of equal times), any other AccelFn is
// called through its pointer. Adding a law is one struct here and its name on the list.
#pragma once

#include <cmath>
#include <type_traits>

#include "chaoplot/integrate.h"
#include "chaoplot/params.h"

// F sin(w t): the one sine of a force evaluation (t in time units, w in radians per time
// unit, F an acceleration).
inline double drive_term(double t, double w, double force) {
    return std::sin(w * t) * force;
}

// A law is the part of a = F sin(w t) - b v - V'(x) that does not depend on time, `rest(x, v,
// b)`, in the order of operations of the law called through its pointer: d = (-b) v, then
// V'(x) taken off; and `accel`, the program's AccelFn for it, which the lookup matches.
struct QuarticLaw {
    static constexpr AccelFn accel = quartic_accel;
    static double rest(double x, double v, double b) {
        double d = (-b) * v;
        return d - (x * x) * x;  // V'(x) = x^3
    }
};
struct CubicLaw {
    static constexpr AccelFn accel = cubic_accel;
    static double rest(double x, double v, double b) {
        double d = (-b) * v;
        return (d - x) + x * x;  // V'(x) = x - x^2
    }
};

// a(t, x, v) = F sin(w t) + ((-b) v - V'(x)) with b, F and w read from `p` at the call.
template <class Law>
double law_accel(const SimParams& p, double t, double x, double v) {
    return drive_term(t, p.drive_frequency, p.drive_force) + Law::rest(x, v, p.friction);
}

template <class... Types>
struct TypeList {};

// Every law the program has its own instantiations for.
using ProgramLaws = TypeList<QuarticLaw, CubicLaw>;

// found(std::type_identity<T>{}) for the first T of the list that `matches` (called with the
// same tag) accepts, else other(); both must return the same type.
template <class Matches, class Found, class Other>
auto find_type(TypeList<>, Matches&&, Found&&, Other&& other) {
    return other();
}
template <class T, class... Rest, class Matches, class Found, class Other>
auto find_type(TypeList<T, Rest...>, Matches&& matches, Found&& found, Other&& other) {
    if (matches(std::type_identity<T>{})) return found(std::type_identity<T>{});
    return find_type(TypeList<Rest...>{}, matches, found, other);
}

// found(std::type_identity<Law>{}) for the program law whose AccelFn is `accel`, else other().
template <class Found, class Other>
auto with_program_law(AccelFn accel, Found&& found, Other&& other) {
    return find_type(
        ProgramLaws{}, [accel](auto law) { return accel == decltype(law)::type::accel; }, found,
        other);
}
