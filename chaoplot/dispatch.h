// From the program's function pointers to the instantiations that run them: a force law
// (AccelFn) to the force a driver loop takes, and a driver (Integrator) to its loop. Both
// drivers and the bifurcation sweep go through here; the laws are listed once, in
// force_laws.h, and the drivers once, below.
#pragma once

#include <cstdint>
#include <utility>

#include "chaoplot/integrate.h"
#include "chaoplot/params.h"
#include "dynamics/drivers.h"
#include "dynamics/force_laws.h"
#include "dynamics/forces.h"

// A driver is its Integrator, which the lookup matches, and `run`, its loop.
struct AdaptiveDriver {
    static constexpr Integrator integrator = integrate_adaptive;
    template <class... Args>
    static int16_t run(Args&&... args) {
        return adaptive_core(std::forward<Args>(args)...);
    }
};
struct FixedDriver {
    static constexpr Integrator integrator = integrate_fixed;
    template <class... Args>
    static int16_t run(Args&&... args) {
        return fixed_core(std::forward<Args>(args)...);
    }
};

using ProgramDrivers = TypeList<AdaptiveDriver, FixedDriver>;

// use(force) with the force of `accel` on `p`: LawForce<Law> for a program law, a
// PointerForce for any other.
template <class Use>
auto with_force(const SimParams& p, AccelFn accel, Use&& use) {
    return with_program_law(
        accel,
        [&](auto law) {
            LawForce<typename decltype(law)::type> force(p);
            return use(force);
        },
        [&] {
            PointerForce force(p, accel);
            return use(force);
        });
}

// found(std::type_identity<Driver>{}) for the program driver whose Integrator is `run`, else
// other().
template <class Found, class Other>
auto with_program_driver(Integrator run, Found&& found, Other&& other) {
    return find_type(
        ProgramDrivers{}, [run](auto driver) { return run == decltype(driver)::type::integrator; },
        found, other);
}
