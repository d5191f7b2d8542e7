// A double's shortest exponent text and the reading of a plain decimal number, as the standard
// library's floating-point std::to_chars and std::from_chars give them, with exact fallbacks of
// our own for a C++ library that lacks those (the libc++ of emscripten 3.1.6 has neither).
// shortest_scientific and decimal_to_double are the standard ones where the library has them
// (__cpp_lib_to_chars), else the fallbacks, which every build compiles so that the tests can
// hold them to the standard ones.
#pragma once

#include <charconv>

// std::to_chars(first, last, value, std::chars_format::scientific): the fewest significant
// digits that read back to the same double, the nearest such text to the value where two have
// as few ("1e+80", "-1.25e+72", "5e-324", "0e+00", "inf", "-nan"). When the text does not fit
// in [first, last): {last, std::errc::value_too_large}.
std::to_chars_result shortest_scientific(char* first, char* last, double value);
// The same text made by printing each number of significant digits in turn with the C
// library's correctly rounded "%.*e" and reading it back with strtod. On no room it writes
// nothing.
std::to_chars_result shortest_scientific_fallback(char* first, char* last, double value);

// std::from_chars(first, last, value) for a plain decimal number: an optional '-', digits with
// at most one point, then optionally 'e' or 'E', a sign and digits (an exponent without digits is
// not read). The double nearest to the number goes into `value`; a number past the largest double,
// or not zero and nearer to 0 than to the smallest subnormal, gives std::errc::result_out_of_range
// and leaves `value` as it was; text that does not start with such a number gives
// std::errc::invalid_argument.
std::from_chars_result decimal_to_double(const char* first, const char* last, double& value);
// The same reading through strtod, given the number's digits and a decimal exponent and never
// a point, so that no locale can change what is read. "inf", "nan" and hexadecimal text, which
// the standard conversion would read, are not plain decimal numbers here.
std::from_chars_result decimal_to_double_fallback(const char* first, const char* last,
                                                  double& value);
