// dynamics::bit_cast: the object representation of one trivially copyable value read as another
// type of the same size. It is std::bit_cast where the standard library has it; a C++ library
// without it (libc++ before 16) gets bit_cast_by_copy, the same exact copy through memcpy,
// which compilers turn into a register move.
#pragma once

#include <cstring>
#include <type_traits>
#include <version>

#if defined(__cpp_lib_bit_cast)
#include <bit>
#endif

namespace dynamics {

// Always built, so that the tests hold it to std::bit_cast on a library that has both.
template <class To, class From>
To bit_cast_by_copy(const From& from) noexcept {
    static_assert(sizeof(To) == sizeof(From), "bit_cast between types of different sizes");
    static_assert(std::is_trivially_copyable_v<To> && std::is_trivially_copyable_v<From>,
                  "bit_cast of a type that is not trivially copyable");
    static_assert(std::is_trivially_default_constructible_v<To>,
                  "bit_cast_by_copy needs a To it can make without running code");
    To to;
    std::memcpy(&to, &from, sizeof to);
    return to;
}

#if defined(__cpp_lib_bit_cast)
template <class To, class From>
constexpr To bit_cast(const From& from) noexcept {
    return std::bit_cast<To>(from);
}
#else
template <class To, class From>
To bit_cast(const From& from) noexcept {
    return bit_cast_by_copy<To>(from);
}
#endif

}  // namespace dynamics
