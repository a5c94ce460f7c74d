// The numeric library's own formulas, written on stack values: each operator
// is the truncating 64-bit operation of arithmetic.h, and an operand that is
// not a number (an ERR left by an earlier step) gives ERR, so a failure
// travels to the end of a formula.
#pragma once

#include <cstdint>

#include "numeric/arithmetic.h"
#include "numeric/integer_conversion.h"
#include "numeric/value.h"

namespace kalven::soft {

inline bool either_special(const StackValue& a, const StackValue& b) { return a.is_special() || b.is_special(); }

inline StackValue operator+(StackValue a, StackValue b) { return either_special(a, b) ? constants::err : add(a, b); }
inline StackValue operator-(StackValue a, StackValue b) {
    return either_special(a, b) ? constants::err : subtract(a, b);
}
inline StackValue operator*(StackValue a, StackValue b) {
    return either_special(a, b) ? constants::err : multiply(a, b);
}
inline StackValue operator/(StackValue a, StackValue b) { return either_special(a, b) ? constants::err : divide(a, b); }
inline StackValue operator-(StackValue a) { return a.is_special() ? constants::err : negate(a); }

inline StackValue halved(StackValue a) { return a.is_special() ? constants::err : halve(a); }
inline StackValue whole_part(StackValue a) { return a.is_special() ? constants::err : integer_part(a); }
inline StackValue rounded_once(StackValue a) { return a.is_special() ? constants::err : round_step(a); }

inline bool is_negative(const StackValue& a) { return !a.is_special() && a.kind == kind_negative; }
inline bool operator<(const StackValue& a, const StackValue& b) { return compare(a, b) < 0; }
inline bool operator>(const StackValue& a, const StackValue& b) { return compare(a, b) > 0; }
inline bool operator>=(const StackValue& a, const StackValue& b) { return compare(a, b) >= 0; }

// A constant stored as a packed double: the 52 stored fraction bits under
// the leading one, the low 11 mantissa bits zero.
inline StackValue stored(std::uint64_t packed) { return unpack(packed); }

// A value set aside in a scratch location is stored packed, and so rounded
// to 53 bits; it is used again from there.
inline StackValue set_aside(std::uint64_t& location, StackValue a) {
    location = pack(a);
    return unpack(location);
}

}  // namespace kalven::soft
