// The browser build's check of drive_sin, as a plain program for node (GoogleTest is not built
// for wasm32 here): the families of tests/chaoplot/drive_sine_cases.h at full size, about
// seventeen million arguments, each compared bit for bit with std::sin and, where drive_sin
// reduces it itself, with the library's reduction. Exit status 0 when nothing differed, 1
// otherwise. From the tree's root:
//   export NODE_PATH=/usr/share/nodejs
//   em++ -std=c++20 -O2 -ffp-contract=off -I. tests/web/drive_sine_web_check.cpp -o check.js
//   node --no-experimental-fetch check.js
// (tests/web/drive_sine_web_check.sh does both; the native suite runs it as drive_sine_web.)
#include <cstdio>

#include "tests/chaoplot/drive_sine_cases.h"

namespace {

bool report(const char* family, const drive_sine_cases::Tally& tally) {
    std::printf("%-22s %10ld compared %10ld by its own reduction %6ld different", family,
                tally.compared, tally.reduced, tally.mismatches);
    if (tally.mismatches != 0) std::printf(" (first at x = %a)", tally.first_mismatch);
    std::printf("\n");
    return tally.mismatches == 0;
}

}  // namespace

int main() {
#ifndef __EMSCRIPTEN__
    std::printf(
        "built natively: drive_sin is std::sin here; this check is for the browser build\n");
#endif
    using namespace drive_sine_cases;
    bool ok = true;
    Tally random, uniform, multiples, edge;
    random_logarithmic(random, 6'000'000, 11);
    ok = report("random over log |x|", random) && ok;
    random_uniform(uniform, 4'000'000, 12);
    ok = report("uniform [1e6, 2^28]", uniform) && ok;
    near_multiples(multiples, 20'000, 80, 13);
    ok = report("near k pi/2, k pi/2+pi/4", multiples) && ok;
    edges(edge, 1024);
    ok = report("edges", edge) && ok;
    // The reduction must be in use, or the comparisons above prove nothing about it: it takes
    // the random arguments inside its range, and some of those near multiples of pi/2.
    const bool used = random.reduced > random.compared / 2 && multiples.reduced > 0;
#ifdef __EMSCRIPTEN__
    if (!used) std::printf("drive_sin's own reduction was not used\n");
    ok = ok && used;
#else
    (void)used;
#endif
    std::printf(ok ? "drive_sin: same as the library's sin\n" : "drive_sin: DIFFERENT\n");
    return ok ? 0 : 1;
}
