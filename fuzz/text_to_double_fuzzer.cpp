// Fuzz target: the menu's text-to-double conversion on any text. The text is copied into a
// heap block of exactly its length and terminator, so AddressSanitizer sees a read past it.
// The result must be that of the reference: the longest prefix that is a plain decimal
// number (white space, sign, digits with an optional point, an exponent only with digits)
// converted by the C library's strtod, with an overflow kept at the largest finite
// magnitude of its sign, and 0 for text without a number.
#include <cfloat>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>

#include "chaoplot/text_to_double.h"

namespace {

__attribute__((no_sanitize("coverage"))) bool digit(char c) {
    return c >= '0' && c <= '9';
}

__attribute__((no_sanitize("coverage"))) double reference(const char* s) {
    size_t i = 0;
    while (s[i] == ' ' || (s[i] >= '\t' && s[i] <= '\r')) ++i;
    const size_t start = i;
    if (s[i] == '+' || s[i] == '-') ++i;
    size_t digits = 0;
    for (; digit(s[i]); ++i) ++digits;
    if (s[i] == '.')
        for (++i; digit(s[i]); ++i) ++digits;
    if (digits == 0) return 0.0;
    if (s[i] == 'e' || s[i] == 'E') {
        size_t j = i + 1;
        if (s[j] == '+' || s[j] == '-') ++j;
        if (digit(s[j])) {
            while (digit(s[j])) ++j;
            i = j;
        }
    }
    const std::string prefix(s + start, i - start);
    double value = std::strtod(prefix.c_str(), nullptr);
    if (std::isinf(value)) value = std::copysign(DBL_MAX, value);
    return value;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::unique_ptr<char[]> text(new char[size + 1]);
    std::memcpy(text.get(), data, size);
    text[size] = '\0';
    const double got = text_to_double(text.get());
    const double want = reference(text.get());
    if (std::memcmp(&got, &want, sizeof got) != 0) {
        std::fprintf(stderr, "text_to_double(\"%.200s\") = %.17g, reference %.17g\n", text.get(),
                     got, want);
        std::abort();
    }
    return 0;
}
