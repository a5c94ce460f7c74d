#include "convert/number_text.h"

#include <array>
#include <cstring>

#include "base/instance.h"
#include "evaluator/numeric_operations.h"
#include "evaluator/stack.h"
#include "numeric/arithmetic.h"
#include "numeric/powers_of_ten.h"

namespace kalven {
namespace {

constexpr int most_places = 15;

// "00" to "99".
constexpr std::array<char, 200> digit_pairs = [] {
    std::array<char, 200> pairs{};
    for (int i = 0; i < 100; ++i) {
        pairs[static_cast<std::size_t>(2 * i)] = static_cast<char>('0' + i / 10);
        pairs[static_cast<std::size_t>(2 * i + 1)] = static_cast<char>('0' + i % 10);
    }
    return pairs;
}();

static_assert(most_places <= largest_exact_power_of_ten);

constexpr StackValue minus_half{kind_negative, constants::half.exponent, constants::half.mantissa};

// The exponent of 2^64: a magnitude at or above it has no 64-bit integer.
constexpr std::uint16_t exponent_two_to_64 = exponent_bias + 64;

// Writes `count` zeros after the decimal character when count > 0.
char* put_decimal_zeros(char* at, char decimal, int count) {
    if (count > 0) {
        *at++ = decimal;
        for (int i = 0; i < count; ++i) *at++ = '0';
    }
    return at;
}

char* finish(char* start, char* at, std::uint16_t& length) {
    *at++ = ' ';
    *at = '\0';
    length = static_cast<std::uint16_t>(at - start);
    return at;
}

// The fixed-decimal text of the top value into `out` (at most 40 bytes).
bool fixed_text_into(Instance& in, int places, char* out, std::uint16_t& length) {
    const char decimal = in.national.decimal;
    std::int16_t small;
    if (take_small_integer(in, small)) {
        char* at = out + integer_text(small, out);
        finish(out, put_decimal_zeros(at, decimal, places), length);
        return true;
    }
    StackValue v = top(in);
    pop(in);
    if (v.is_special()) return false;
    if (places > 0) v = soft::multiply(v, powers_of_ten[static_cast<std::size_t>(places)]);
    if (v.is_special()) return false;  // the scaling overflowed
    // Halves go away from zero; the nudge takes a value within one unit
    // below a whole number as that number.
    v = soft::truncation_nudge(soft::add(v, v.kind == kind_negative ? minus_half : constants::half));
    if (v.is_zero() || v.exponent < exponent_bias) {
        char* at = out;
        *at++ = '0';
        finish(out, put_decimal_zeros(at, decimal, places), length);
        return true;
    }
    if (v.exponent >= exponent_two_to_64) return false;
    const std::uint64_t n = v.mantissa >> (exponent_two_to_64 - 1 - v.exponent);
    char* at = out;
    if (v.kind == kind_negative) *at++ = '-';
    finish(out, put_fixed_digits(at, n, places, decimal), length);
    return true;
}

// A magnitude of 10 or more: exponent above 1026, or 1026 with the top
// mantissa word from 0xA000.
bool ten_or_more(const StackValue& v) {
    return v.exponent > exponent_bias + 3 || (v.exponent == exponent_bias + 3 && v.top_word() >= 0xA000);
}

constexpr int exponent_limit = 100;  // two exponent digits

}  // namespace

char* put_fixed_digits_by_division(char* at, std::uint64_t n, int places, char decimal) {
    // Digits from the least significant end, the decimal character right
    // after the places-th digit, until the places and one more character
    // exist and nothing is left.
    char reversed[24];
    int count = 0;
    int digits = 0;
    while (count < places + 1 || n != 0) {
        reversed[count++] = static_cast<char>('0' + n % 10);
        n /= 10;
        if (++digits == places) reversed[count++] = decimal;
    }
    if (reversed[count - 1] == decimal) reversed[count++] = '0';
    while (count > 0) *at++ = reversed[--count];
    return at;
}

char* put_fixed_digits(char* at, std::uint64_t n, int places, char decimal) {
    // A decimal character that is a digit can be taken for one of the
    // digits (the leading zero goes before a text whose first character is
    // the decimal character): the digit at a time decides then.
    if (decimal >= '0' && decimal <= '9') return put_fixed_digits_by_division(at, n, places, decimal);
    // The digits of n two at a time from the least significant end, padded
    // with zeros to places + 1; the decimal character goes in front of the
    // last `places` of them.
    char digits[24];
    char* first = digits + sizeof digits;
    while (n >= 100) {
        first -= 2;
        std::memcpy(first, &digit_pairs[2 * (n % 100)], 2);
        n /= 100;
    }
    if (n >= 10) {
        first -= 2;
        std::memcpy(first, &digit_pairs[2 * n], 2);
    } else {
        *--first = static_cast<char>('0' + n);
    }
    while (digits + sizeof digits - first < places + 1) *--first = '0';
    const auto count = static_cast<int>(digits + sizeof digits - first);
    std::memcpy(at, first, static_cast<std::size_t>(count - places));
    at += count - places;
    if (places > 0) {
        *at++ = decimal;
        std::memcpy(at, digits + sizeof digits - places, static_cast<std::size_t>(places));
        at += places;
    }
    return at;
}

std::uint16_t integer_text(std::int16_t n, char* out) {
    char* at = out;
    int magnitude = n;
    if (magnitude < 0) {
        *at++ = '-';
        magnitude = -magnitude;
    }
    char reversed[5];
    int count = 0;
    do {
        reversed[count++] = static_cast<char>('0' + magnitude % 10);
        magnitude /= 10;
    } while (magnitude != 0);
    while (count > 0) *at++ = reversed[--count];
    *at = '\0';
    return static_cast<std::uint16_t>(at - out);
}

bool fixed_decimal_text(Instance& in, int places, std::uint16_t& length) {
    if (places < 0 || places > most_places) {
        pop(in);
        return false;
    }
    return fixed_text_into(in, places, in.format.buffer, length);
}

bool scientific_text(Instance& in, int places, std::uint16_t& length) {
    StackValue v = top(in);
    pop(in);
    if (v.is_special() || places < 0 || places > most_places) return false;
    // One multiplication per decade, by 10 or by the constant 0.1.
    int c = 0;
    while (!v.is_zero() && c < exponent_limit && c > -exponent_limit) {
        if (v.exponent < exponent_bias) {
            v = soft::multiply(v, constants::ten);
            --c;
        } else if (ten_or_more(v)) {
            v = soft::multiply(v, constants::tenth);
            ++c;
        } else {
            break;
        }
    }
    if (c >= exponent_limit || c <= -exponent_limit) return false;
    push(in, v);
    char* const out = in.format.buffer;
    if (!fixed_text_into(in, places, out, length)) return false;
    char* mantissa = out[0] == '-' ? out + 1 : out;
    if (mantissa[0] == '1' && mantissa[1] == '0') {
        // The rounding reached 10: 1 with the decimals, one decade up.
        for (char* at = mantissa + 1; *at != '\0'; ++at) at[0] = at[1];
        --length;
        if (++c >= exponent_limit) return false;
    }
    char* at = out + length - 1;  // over the trailing space
    *at++ = 'E';
    *at++ = c < 0 ? '-' : '+';
    const int magnitude = c < 0 ? -c : c;
    *at++ = static_cast<char>('0' + magnitude / 10);
    *at++ = static_cast<char>('0' + magnitude % 10);
    finish(out, at, length);
    return true;
}

}  // namespace kalven
