// The grammar of a number literal, written once: blanks, a currency symbol
// written before numbers, one sign, the digits with at most one decimal
// character, an optional "%", then an optional exponent "E" (or "e") of
// -99..99 or a currency symbol written after numbers. What the grammar
// leaves open is how the digits accumulate into the value on the stack and
// where the powers of ten come from: the parser of number_parser.cpp gathers
// the digits in 64 bits and takes the exact powers from a table, and every
// other way of filling those two steps that gives the same stack reads the
// same literal.
#pragma once

#include <cstdint>

#include "base/instance.h"
#include "convert/integer_parser.h"
#include "convert/number_parser.h"
#include "evaluator/numeric_operations.h"
#include "evaluator/stack.h"

namespace kalven::number_grammar {

inline constexpr int largest_exponent = 99;

constexpr bool is_digit(char c) { return c >= '0' && c <= '9'; }
constexpr bool is_letter(char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }
constexpr char upper(char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c; }

// The currency symbol when it is a single character, else 0.
inline char single_currency_character(const Instance& in) {
    const char* symbol = in.national.currency;
    return symbol[0] != '\0' && symbol[1] == '\0' ? symbol[0] : '\0';
}

// The exponent after "E": its sign must agree with the value the integer
// parser gives, so that digits beyond 32767 cannot wrap into the range.
inline bool read_exponent(const char*& p, std::int16_t& exponent) {
    const bool minus = *p == '-';
    std::uint16_t value;
    if (!parse_integer16(p, value)) return false;
    exponent = static_cast<std::int16_t>(value);
    if (minus) return exponent <= 0 && exponent >= -largest_exponent;
    return exponent >= 0 && exponent <= largest_exponent;
}

// Reads a number as parse_number_with_fault describes it. `Steps` is a
// class with
//   void add_digit(Instance&, char digit): the value on top becomes value * 10 + digit
//     (or, kept aside, will be so by finish);
//   void finish(Instance&): the value gathered is on top;
//   static void push_power_of_ten(Instance&, std::int16_t n): pushes 10^n as the
//     integer power gives it (the reciprocal of 10^-n for a negative n), overflow ERR.
template <class Steps>
bool parse_number(Instance& in, const char*& position, NumberFault& fault) {
    const char* p = position;
    const char decimal = in.national.decimal;
    const char currency = single_currency_character(in);
    const bool currency_before = in.national.currency_position == 0;

    while (*p == ' ') ++p;
    if (currency != '\0' && currency_before && !is_digit(currency) && !is_letter(currency) && *p == currency) ++p;

    push(in, constants::zero);
    bool negative = false;
    bool point_seen = false;
    bool digit_seen = false;
    int scale = 0;  // powers of ten to divide by
    Steps digits;

    if (*p == '+') {
        ++p;
    } else if (*p == '-') {
        negative = true;
        ++p;
    }

    for (;; ++p) {
        const char c = *p;
        if (c == decimal && c != '\0') {
            if (point_seen) break;
            point_seen = true;
        } else if (is_digit(c)) {
            digit_seen = true;
            digits.add_digit(in, c);
            if (point_seen) ++scale;
        } else {
            break;
        }
    }

    digits.finish(in);

    if (*p == '%') {
        scale += 2;
        ++p;
    }

    bool parsed = digit_seen;
    if (upper(*p) == 'E') {
        ++p;
        std::int16_t exponent;
        if (read_exponent(p, exponent)) {
            Steps::push_power_of_ten(in, static_cast<std::int16_t>(exponent - scale));
            multiply(in);
        } else {
            parsed = false;
        }
    } else {
        if (currency != '\0' && !currency_before && !is_digit(currency) && *p == currency) ++p;
        if (scale != 0) {
            Steps::push_power_of_ten(in, static_cast<std::int16_t>(scale));
            divide(in);
        }
    }

    if (negative) negate(in);
    position = p;
    fault = !digit_seen ? NumberFault::no_digit : parsed ? NumberFault::none : NumberFault::exponent_out_of_range;
    return parsed;
}

}  // namespace kalven::number_grammar
