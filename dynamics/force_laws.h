// The program's force laws as types, and the one list of them that the drivers and the sweep
// look a force law up in: a law on the list gets its own instantiation of the integration
// (the compiler sees the law and shares the drive terms of equal times), any other AccelFn is
// called through its pointer. Adding a law is one struct here and its name on the list.
#pragma once

#include <cmath>
#include <type_traits>

#include "dynamics/drive_sine.h"
#include "dynamics/sim_params.h"

// A force law: the acceleration a(t, x, v) of the unit-mass particle at time t, displacement
// x and velocity v (time, length and length per time units), under the run's parameters
// `p`. The program's laws read b, F and w from `p` at each call.
using AccelFn = double (*)(const SimParams& p, double t, double x, double v);

// F sin(w t): the one sine of a force evaluation (t in time units, w in radians per time
// unit, F an acceleration). drive_sin is the correctly rounded sine (drive_sine.h), the same
// bits on every build.
inline double drive_term(double t, double w, double force) {
    return drive_sin(w * t) * force;
}

// a(t, x, v) = F sin(w t) + ((-b) v - V'(x)) with b, F and w read from `p` at the call.
template <class Law>
double law_accel(const SimParams& p, double t, double x, double v) {
    return drive_term(t, p.drive_frequency, p.drive_force) + Law::rest(x, v, p.friction);
}

// What a law derived from ProgramLaw<Law> gets: `accel`, the law as an AccelFn, which the
// lookup matches. It is one function per law, inline, so its address is the same in every
// translation unit that takes it.
template <class Law>
struct ProgramLaw {
    static double accel(const SimParams& p, double t, double x, double v) {
        return law_accel<Law>(p, t, x, v);
    }
};

// A law is the part of a = F sin(w t) - b v - V'(x) that does not depend on time, `rest(x, v,
// b)`, in the order of operations of the law called through its pointer: d = (-b) v, then
// V'(x) taken off. T is double, or a vector of doubles for the lockstep sweep's lanes; b is a
// double, or a vector of each lane's own friction. Always inlined: a vector wider than the
// default target's must never be passed across a call between the lanes' target-specific
// kernels and this code, which an unoptimised build would otherwise do.
struct QuarticLaw : ProgramLaw<QuarticLaw> {
    template <class T, class B>
    [[gnu::always_inline]] static T rest(T x, T v, B b) {
        T d = (-b) * v;
        return d - (x * x) * x;  // V'(x) = x^3
    }
};
struct CubicLaw : ProgramLaw<CubicLaw> {
    template <class T, class B>
    [[gnu::always_inline]] static T rest(T x, T v, B b) {
        T d = (-b) * v;
        return (d - x) + x * x;  // V'(x) = x - x^2
    }
};

// The quartic basin, V'(x) = x^3: a = F sin(w t) + ((-b) v - (x x) x).
inline constexpr AccelFn quartic_accel = QuarticLaw::accel;
// The cubic basin, V'(x) = x - x^2: a = F sin(w t) + (((-b) v - x) + x x). A particle that
// gets over the barrier at x = 1 can run away to infinity.
inline constexpr AccelFn cubic_accel = CubicLaw::accel;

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
