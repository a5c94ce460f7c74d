// The number parser with every step on the stack, the definition of the
// parser of number_parser.cpp.
#include <cstdint>

#include "base/instance.h"
#include "convert/integer_parser.h"
#include "convert/number_parser.h"
#include "evaluator/numeric_operations.h"
#include "evaluator/stack.h"

namespace kalven {
namespace {

constexpr int largest_exponent = 99;

constexpr bool is_digit(char c) { return c >= '0' && c <= '9'; }
constexpr bool is_letter(char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }

// 10^n by the integer power.
void push_power_of_ten(Instance& in, std::int16_t n) {
    push(in, constants::ten);
    integer_power(in, n);
}

}  // namespace

// Every path leaves one value on the stack above what was there, so the caller has one value to
// take or discard whatever is returned.
bool parse_number_step_by_step(Instance& in, const char*& position, NumberFault& fault) {
    const char* p = position;
    const char decimal = in.national.decimal;
    const char* symbol = in.national.currency;
    // A symbol of more than one character, or none, becomes '\0', which turns off both currency
    // skips below.
    const char currency = symbol[0] != '\0' && symbol[1] == '\0' ? symbol[0] : '\0';
    const bool currency_before = in.national.currency_position == 0;

    while (*p == ' ') ++p;
    if (currency != '\0' && currency_before && !is_digit(currency) && !is_letter(currency) && *p == currency) ++p;

    // The starting zero is what the first digit's multiplication works on, and it stays as the
    // value when no digit follows.
    push(in, constants::zero);
    bool negative = false;
    bool point_seen = false;
    bool digit_seen = false;
    int scale = 0;  // powers of ten to divide by

    if (*p == '+') {
        ++p;
    } else if (*p == '-') {
        negative = true;
        ++p;
    }

    for (;; ++p) {
        const char c = *p;
        // Tested before the digits, so a decimal character that is itself a digit acts as the
        // point. The '\0' test keeps the scan from running past the terminator.
        if (c == decimal && c != '\0') {
            if (point_seen) break;
            point_seen = true;
        } else if (is_digit(c)) {
            digit_seen = true;
            push(in, constants::ten);
            multiply(in);
            push_integer16(in, static_cast<std::int16_t>(c - '0'));
            add(in);
            if (point_seen) ++scale;
        } else {
            break;
        }
    }

    if (*p == '%') {
        // "12.5%" gathers 125 with scale 3, and 125 / 1000 gives 0.125.
        scale += 2;
        ++p;
    }

    bool parsed = digit_seen;
    if (*p == 'E' || *p == 'e') {
        ++p;
        // The exponent's sign must agree with the value the integer parser
        // gives, so that digits beyond 32767 cannot wrap into the range.
        const bool minus = *p == '-';
        std::uint16_t value;
        bool good = parse_integer16(p, value);
        const auto exponent = static_cast<std::int16_t>(value);
        good = good &&
               (minus ? exponent <= 0 && exponent >= -largest_exponent : exponent >= 0 && exponent <= largest_exponent);
        if (good) {
            // Exponent and places make one power: "1.5E3" is 15 * 10^(3 - 1) = 1500. "1.5E0"
            // multiplies by 10^-1 where "1.5" divides by 10, so their last bits may differ.
            push_power_of_ten(in, static_cast<std::int16_t>(exponent - scale));
            multiply(in);
        } else {
            parsed = false;
        }
    } else {
        // A letter is accepted here, unlike before the number, but "E" and "e" have already been
        // taken as an exponent.
        if (currency != '\0' && !currency_before && !is_digit(currency) && *p == currency) ++p;
        if (scale != 0) {
            push_power_of_ten(in, static_cast<std::int16_t>(scale));
            divide(in);
        }
    }

    if (negative) negate(in);
    position = p;
    // A missing digit outranks a bad exponent.
    fault = !digit_seen ? NumberFault::no_digit : parsed ? NumberFault::none : NumberFault::exponent_out_of_range;
    return parsed;
}

}  // namespace kalven
