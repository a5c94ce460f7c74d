// std::bit_cast for the C++ library of Debian's emscripten (libc++ 13),
// which has <bit> without it. The WebAssembly build includes this before
// every engine source; it defines nothing where the library has its own.
#pragma once

#include <bit>

#if !defined(__cpp_lib_bit_cast)
namespace std {
template <class To, class From>
constexpr To bit_cast(const From& from) noexcept {
    static_assert(sizeof(To) == sizeof(From));
    return __builtin_bit_cast(To, from);
}
}  // namespace std
#endif
