// The lookup from the program's function pointers to the instantiations that run them.
#include "chaoplot/dispatch.h"

#include <gtest/gtest.h>

#include <cstdint>

namespace {

// Every listed law and driver finds its own entry; anything else is not found.
double foreign_accel(const SimParams&, double, double, double) {
    return 0;
}
int16_t foreign_driver(const SimParams&, AccelFn, PlotFn) {
    return 0;
}

TEST(ProgramLookup, EachLawAndDriverFindsItsOwnEntry) {
    auto law_of = [](AccelFn accel) {
        return with_program_law(
            accel, [](auto law) { return decltype(law)::type::accel; },
            [] { return AccelFn(nullptr); });
    };
    EXPECT_EQ(law_of(quartic_accel), quartic_accel);
    EXPECT_EQ(law_of(cubic_accel), cubic_accel);
    EXPECT_EQ(law_of(foreign_accel), nullptr);

    auto driver_of = [](Integrator run) {
        return with_program_driver(
            run, [](auto driver) { return decltype(driver)::type::integrator; },
            [] { return Integrator(nullptr); });
    };
    EXPECT_EQ(driver_of(integrate_adaptive), integrate_adaptive);
    EXPECT_EQ(driver_of(integrate_fixed), integrate_fixed);
    EXPECT_EQ(driver_of(foreign_driver), nullptr);
}

}  // namespace
