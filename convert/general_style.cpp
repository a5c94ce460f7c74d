#include "convert/general_style.h"

#include "base/instance.h"
#include "convert/number_text.h"
#include "evaluator/numeric_operations.h"
#include "evaluator/stack.h"

namespace kalven {
namespace {

constexpr std::uint16_t default_integer_width = 15;
constexpr int most_general_places = 10;
// log10(2) * 65536: the decimal digits of a binary exponent, to 16 bits.
constexpr std::int32_t log10_of_2_scaled = 19728;

// The scientific form, with as many places as the width leaves room for.
bool scientific_form(Instance& in, std::uint16_t limit, std::uint16_t& length) {
    if (limit < 7) {
        pop(in);
        return false;
    }
    int places = limit - 8;
    if (places < 0) places = 0;
    if (places > most_general_places) places = most_general_places;
    return scientific_text(in, places, length);
}

// Removes trailing zeros after the decimal character, and the decimal
// character when nothing follows it; keeps the trailing space.
void drop_trailing_zeros(char* text, std::uint16_t& length, char decimal) {
    std::uint16_t end = static_cast<std::uint16_t>(length - 1);  // before the space
    if (find_character(text, end, decimal) == nullptr) return;
    while (end > 0 && text[end - 1] == '0') --end;
    if (end > 0 && text[end - 1] == decimal) --end;
    text[end] = ' ';
    text[end + 1] = '\0';
    length = static_cast<std::uint16_t>(end + 1);
}

bool general_text(Instance& in, std::uint16_t limit, std::uint16_t& length) {
    char* const out = in.format.buffer;
    std::int16_t small;
    if (take_small_integer(in, small)) {
        length = integer_text(small, out);
        out[length++] = ' ';
        out[length] = '\0';
        return true;
    }
    const StackValue v = top(in);
    const int e = static_cast<int>(v.exponent) - exponent_bias;
    if (e > 48 || e < -32) return scientific_form(in, limit, length);
    int places = 10 - ((e * log10_of_2_scaled) >> 16);
    if (places < 0) places = 0;
    if (places > most_general_places) places = most_general_places;
    if (!fixed_decimal_text(in, places, length)) {
        push(in, v);
        return scientific_form(in, limit, length);
    }
    const char decimal = in.national.decimal;
    drop_trailing_zeros(out, length, decimal);
    const char* point = find_character(out, length, decimal);
    const std::uint16_t integer_width = point ? static_cast<std::uint16_t>(point - out + 1) : length;
    if (integer_width > limit) {
        push(in, v);
        return scientific_form(in, limit, length);
    }
    return true;
}

}  // namespace

bool general_style(Instance& in, std::uint16_t width, std::uint16_t& length) {
    if (!general_text(in, width != 0 ? width : default_integer_width, length)) return false;
    // With a width, a text whose decimal character lies within the width is
    // cut to it, ending in the space.
    char* const out = in.format.buffer;
    if (width != 0 && length > width) {
        const char* point = find_character(out, width, in.national.decimal);
        if (point != nullptr) {
            out[width - 1] = ' ';
            out[width] = '\0';
            length = width;
        }
    }
    return true;
}

}  // namespace kalven
