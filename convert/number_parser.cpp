#include "convert/number_parser.h"

#include "convert/integer_parser.h"
#include "engine/instance.h"
#include "evaluator/stack.h"
#include "numeric/arithmetic.h"
#include "numeric/elementary.h"

namespace kalven {
namespace {

constexpr int largest_exponent = 99;

constexpr bool is_digit(char c) { return c >= '0' && c <= '9'; }
constexpr bool is_letter(char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }
constexpr char upper(char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c; }

// The currency symbol when it is a single character, else 0.
char single_currency_character(const Instance& in) {
    const char* symbol = in.national.currency;
    return symbol[0] != '\0' && symbol[1] == '\0' ? symbol[0] : '\0';
}

// Pushes 10^n by the integer power (the reciprocal of 10^-n for a negative
// n). Overflow becomes ERR.
void push_power_of_ten(Instance& in, std::int16_t n) {
    push(in, constants::ten);
    integer_power(in, n);
}

// The exponent after "E": its sign must agree with the value the integer
// parser gives, so that digits beyond 32767 cannot wrap into the range.
bool read_exponent(const char*& p, std::int16_t& exponent) {
    const bool minus = *p == '-';
    std::uint16_t value;
    if (!parse_integer16(p, value)) return false;
    exponent = static_cast<std::int16_t>(value);
    if (minus) return exponent <= 0 && exponent >= -largest_exponent;
    return exponent >= 0 && exponent <= largest_exponent;
}

}  // namespace

bool parse_number(Instance& in, const char*& position) {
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
        scale += 2;
        ++p;
    }

    bool parsed = digit_seen;
    if (upper(*p) == 'E') {
        ++p;
        std::int16_t exponent;
        if (read_exponent(p, exponent)) {
            push_power_of_ten(in, static_cast<std::int16_t>(exponent - scale));
            multiply(in);
        } else {
            parsed = false;
        }
    } else {
        if (currency != '\0' && !currency_before && !is_digit(currency) && *p == currency) ++p;
        if (scale != 0) {
            push_power_of_ten(in, static_cast<std::int16_t>(scale));
            divide(in);
        }
    }

    if (negative) negate(in);
    position = p;
    return parsed;
}

}  // namespace kalven
