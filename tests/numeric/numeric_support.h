// Helpers shared by the numeric library's tests.
#pragma once

#include <cstdint>
#include <cstdio>
#include <ostream>
#include <string>

#include <gtest/gtest.h>

#include "evaluator/numeric_operations.h"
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

namespace kalven::testing {

inline constexpr std::uint64_t err_bits = 0x7FF0'0000'0000'0000;
inline constexpr std::uint64_t na_bits = 0xFFF0'0000'0000'0000;

// One call of a stack operation: the arguments pushed first to last, the
// packed bits it must leave as its only result.
struct FunctionCase {
    const char* name;
    void (*operation)(Instance&);
    int count;
    double arguments[4];
    std::uint64_t result;
};

// Runs the case on a fresh stack above one marker value; the operation must
// leave exactly one value, and the marker untouched.
inline void expect_case(const FunctionCase& c) {
    SCOPED_TRACE(c.name);
    Instance& in = fresh_instance();
    constexpr std::uint64_t marker = 0x4045'0000'0000'0000;  // 42
    push_packed(in, marker);
    for (int i = 0; i < c.count; ++i) push_packed(in, bits_of(c.arguments[i]));
    c.operation(in);
    ASSERT_EQ(stack_depth(in), 2) << "one result in place of the arguments";
    EXPECT_EQ(hex(pop_packed(in)), hex(c.result));
    EXPECT_EQ(hex(pop_packed(in)), hex(marker));
}

}  // namespace kalven::testing
