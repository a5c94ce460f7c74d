#include "convert/number_parser.h"

#include <bit>
#include <cstdint>
#include <limits>

#include "base/instance.h"
#include "convert/integer_parser.h"
#include "evaluator/numeric_operations.h"
#include "evaluator/stack.h"
#include "numeric/arithmetic.h"
#include "numeric/powers_of_ten.h"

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
// n). Overflow becomes ERR. Up to 10^22 the integer power is exact, so the
// table gives its result; its accumulator is left in the scratch location
// as the integer power leaves it.
void push_power_of_ten(Instance& in, std::int16_t n) {
    push(in, constants::ten);
    const int magnitude = n < 0 ? -n : n;
    if (n == 0 || magnitude > largest_exact_power_of_ten) {
        integer_power(in, n);
        return;
    }
    const StackValue power = powers_of_ten[static_cast<std::size_t>(magnitude)];
    in.numeric.elementary = pack(power);
    top(in) = n < 0 ? soft::divide(constants::one, power) : power;
}

// The digits of the mantissa. Each digit makes the value value * 10 + digit
// through the stack: a push of 10, a multiplication, a push of the digit and
// an addition. While the result stays below 2^64 those steps are exact (10
// has one non-zero mantissa word, so the truncated product forms every
// non-zero partial product, and the addition of two integers whose sum is
// below 2^64 loses no bit), so the digits are gathered in a 64-bit integer
// and the value is written once, normalised. From the first digit that
// would reach 2^64 on, the stack steps run.
class DigitAccumulator {
public:
    void add_digit(Instance& in, char digit) {
        const auto d = static_cast<std::uint64_t>(digit - '0');
        if (!on_stack_) {
            // The stack steps would push two values above the one being built.
            if (in.evaluation.stack_top >= stack_capacity - 1) fail_request(in, error::stack_full);
            if (value_ <= (std::numeric_limits<std::uint64_t>::max() - d) / 10) {
                value_ = value_ * 10 + d;
                return;
            }
            finish(in);
        }
        push(in, constants::ten);
        multiply(in);
        push_integer16(in, static_cast<std::int16_t>(d));
        add(in);
    }

    // Leaves the value on the top of the stack, in place of the zero pushed first.
    void finish(Instance& in) {
        if (on_stack_) return;
        on_stack_ = true;
        if (value_ == 0) return;
        const int shift = std::countl_zero(value_);
        top(in) = StackValue{kind_positive, static_cast<std::uint16_t>(exponent_bias + 63 - shift), value_ << shift};
    }

private:
    std::uint64_t value_ = 0;
    bool on_stack_ = false;
};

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

bool parse_number_with_fault(Instance& in, const char*& position, NumberFault& fault) {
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
    DigitAccumulator digits;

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
    fault = !digit_seen ? NumberFault::no_digit : parsed ? NumberFault::none : NumberFault::exponent_out_of_range;
    return parsed;
}

}  // namespace kalven
