// 16-bit multiplication and division with 32-bit intermediates, as the processor's MUL/DIV
// pairs give them: products are exact, quotients truncate toward zero.
//
// A divide the processor would refuse (a zero divisor, or a quotient too wide for 16 bits)
// saturates instead of trapping: the result is the 16-bit value nearest the true quotient,
// a zero divisor counting as an infinitely large quotient of the dividend's sign, and 0 / 0
// as 0. Nothing here has undefined behaviour for any argument.
#pragma once

#include <cstdint>

// a * b, exact (at most 0xFFFE0001).
uint32_t umul_long(uint16_t a, uint16_t b);
// a * b / c from the exact 32-bit product, truncated; 65535 when the quotient does not fit
// or c is 0 (0 when a * b is 0 too).
uint16_t umul_div(uint16_t a, uint16_t b, uint16_t c);
// n / d truncated; 65535 when the quotient does not fit or d is 0 (0 for 0 / 0).
uint16_t udiv_long(uint32_t n, uint16_t d);

// a * b, exact (from -1073709056 to 1073741824).
int32_t mul_long(int16_t a, int16_t b);
// a * b / c from the exact 32-bit product, truncated toward zero and saturated to
// -32768..32767; c = 0 gives the limit on the product's side (0 for a zero product).
int16_t mul_div(int16_t a, int16_t b, int16_t c);
// n / d truncated toward zero, saturated the same way (INT32_MIN / -1 gives 32767).
int16_t div_long(int32_t n, int16_t d);
