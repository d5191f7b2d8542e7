// The chain programs: the fixed-point node passes shared by chain2d and string1d, and the
// two program entries.
#pragma once

#include <cstdint>

// Signed 32-bit fixed point, 8 fraction bits, wrapping modulo 2^32.
using Fix8 = int32_t;

constexpr int NODE_COUNT = 33;

int chain2d_main();
int string1d_main();
