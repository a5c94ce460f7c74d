// Helpers shared by the numeric library's tests.
#pragma once

#include <cstdint>
#include <cstdio>
#include <ostream>

#include "evaluator/stack.h"
#include "support.h"

namespace kalven {

// Failures show a stack value as kind, exponent and mantissa in hexadecimal.
inline void PrintTo(const StackValue& v, std::ostream* os) {
    const StackValue c = v;
    char text[48];
    std::snprintf(text, sizeof text, "{%02X %03X %016llX}", unsigned{c.kind}, unsigned{c.exponent},
                  static_cast<unsigned long long>(c.mantissa));
    *os << text;
}

namespace testing {

// A stack value as written in the tables: kind, exponent, mantissa.
constexpr StackValue value(std::uint8_t kind, std::uint16_t exponent, std::uint64_t mantissa) {
    return StackValue{kind, exponent, mantissa};
}

// The packed bits of the top, which is popped.
inline std::uint64_t pop_bits(Instance& in) { return pop_packed(in); }

// Hexadecimal text of packed bits for failure messages.
inline std::string hex(std::uint64_t bits) {
    char text[24];
    std::snprintf(text, sizeof text, "0x%016llX", static_cast<unsigned long long>(bits));
    return text;
}

}  // namespace testing
}  // namespace kalven
