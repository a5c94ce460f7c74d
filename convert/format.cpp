#include "convert/format.h"

#include <cstring>

#include "base/instance.h"
#include "convert/general_style.h"
#include "convert/number_text.h"
#include "evaluator/numeric_operations.h"
#include "evaluator/stack.h"
#include "evaluator/text_sink.h"
#include "numeric/arithmetic.h"

namespace kalven {
namespace {

// Format code: bits 6..4 the style group, bits 3..0 the decimal places (the
// special style for group 7); bit 7 is not examined.
enum StyleGroup : std::uint8_t {
    group_fixed = 0,
    group_scientific = 1,
    group_currency = 2,
    group_percent = 3,
    group_comma = 4,
    group_general = 5,
    group_general_too = 6,
    group_special = 7,
};

enum SpecialStyle : std::uint8_t {
    special_bar = 0,
    special_general = 1,
    special_general_5 = 5,
    special_hidden = 6,
    special_general_13 = 13,
    special_general_14 = 14,
    special_general_15 = 15,
};

constexpr std::uint16_t failure_asterisks = 8;
// The longest bar: its characters, the space and the terminator fill the
// formatting buffer.
constexpr int longest_bar = formatting_buffer_size - 2;

char* buffer(Instance& in) { return in.format.buffer; }

// Puts `c` at `position` of the buffer's text, moving the rest (terminator
// included) one place on.
void insert_character(Instance& in, std::uint16_t& length, std::uint16_t position, char c) {
    char* text = buffer(in);
    std::memmove(text + position + 1, text + position, length - position + 1u);
    text[position] = c;
    ++length;
}

// The fixed-decimal text of the magnitude with the thousands character
// every three digits left of the decimal character; a negative number in
// parentheses, ")" in place of the trailing space, when the negative style
// asks for them, else with a leading "-".
bool comma_text(Instance& in, int places, std::uint16_t& length) {
    StackValue v = top(in);
    const bool negative = v.kind == kind_negative && !v.is_zero();
    top(in).kind = kind_positive;
    if (!fixed_decimal_text(in, places, length)) return false;
    const char* text = buffer(in);
    const char* point = find_character(text, length, in.national.decimal);
    std::uint16_t integer_digits =
        point ? static_cast<std::uint16_t>(point - text) : static_cast<std::uint16_t>(length - 1);
    while (integer_digits > 3) {
        integer_digits = static_cast<std::uint16_t>(integer_digits - 3);
        insert_character(in, length, integer_digits, in.national.thousands);
    }
    if (negative) {
        if (in.national.negative_style == 0) {
            insert_character(in, length, 0, '(');
            buffer(in)[length - 1] = ')';
        } else {
            insert_character(in, length, 0, '-');
        }
    }
    return true;
}

// The comma text with the currency symbol before the number (after a
// leading "(" or "-"), or after it (before the closing ")" or the trailing
// space) when the symbol follows the number.
bool currency_text(Instance& in, int places, std::uint16_t& length) {
    if (!comma_text(in, places, length)) return false;
    const char* symbol = in.national.currency;
    const std::size_t symbol_length = ::strnlen(symbol, sizeof in.national.currency);
    std::uint16_t at = 0;
    if (in.national.currency_position == 0) {
        const char first = buffer(in)[0];
        if (first == '(' || first == '-') at = 1;
    } else {
        at = static_cast<std::uint16_t>(length - 1);
    }
    for (std::size_t i = 0; i < symbol_length; ++i)
        insert_character(in, length, static_cast<std::uint16_t>(at + i), symbol[i]);
    return true;
}

// The value times 100 as fixed-decimal text, "%" in place of the space.
bool percent_text(Instance& in, int places, std::uint16_t& length) {
    if (!top(in).is_special()) top(in) = soft::multiply(top(in), constants::hundred);
    if (!fixed_decimal_text(in, places, length)) return false;
    buffer(in)[length - 1] = '%';
    return true;
}

// "+" n times, "-" -n times, the decimal character alone for 0.
bool bar_text(Instance& in, std::uint16_t& length) {
    std::int16_t n;
    if (!pop_integer16(in, n) || n > longest_bar || n < -longest_bar) return false;
    char* text = buffer(in);
    length = 0;
    if (n == 0) text[length++] = in.national.decimal;
    for (int i = 0; i < n; ++i) text[length++] = '+';
    for (int i = 0; i < -n; ++i) text[length++] = '-';
    text[length++] = ' ';
    text[length] = '\0';
    return true;
}

bool hidden_text(Instance& in, std::uint16_t& length) {
    pop(in);
    buffer(in)[0] = ' ';
    buffer(in)[1] = '\0';
    length = 1;
    return true;
}

// Runs the style of the code on the top number. The date and time styles
// (special 2 to 4 and 7 to 12) are not provided: they fail like a number
// the style cannot show.
bool style_text(Instance& in, std::uint8_t code, std::uint16_t width, std::uint16_t& length) {
    const int places = code & 0x0F;
    switch ((code >> 4) & 0x07) {
        case group_fixed:
            return fixed_decimal_text(in, places, length);
        case group_scientific:
            return scientific_text(in, places, length);
        case group_currency:
            return currency_text(in, places, length);
        case group_percent:
            return percent_text(in, places, length);
        case group_comma:
            return comma_text(in, places, length);
        case group_general:
        case group_general_too:
            return general_style(in, width, length);
        default:
            break;
    }
    switch (places) {
        case special_bar:
            return bar_text(in, length);
        case special_general:
        case special_general_5:
        case special_general_13:
        case special_general_14:
        case special_general_15:
            return general_style(in, width, length);
        case special_hidden:
            return hidden_text(in, length);
        default:
            pop(in);
            return false;
    }
}

void put_asterisks(Instance& in, std::uint16_t n) {
    for (std::uint16_t i = 0; i < n; ++i) put_character(in, '*');
}

// Without a width the text goes out without its trailing space; with one it
// is right-aligned in that many characters, or asterisks when too long.
void put_aligned(Instance& in, const char* text, std::uint16_t length, std::uint16_t width) {
    if (width == 0) {
        if (length > 0 && text[length - 1] == ' ') --length;
        put_at_most(in, text, length);
        return;
    }
    if (length > width) {
        put_asterisks(in, width);
        return;
    }
    put_blanks(in, static_cast<std::uint16_t>(width - length));
    put_at_most(in, text, length);
}

}  // namespace

void format_value(Instance& in, std::uint8_t code, std::uint16_t width) {
    // A compiled formula always leaves its value; should the stack be empty
    // all the same, the text is that of ERR and nothing is removed.
    if (stack_depth(in) == 0) push(in, constants::err);
    const StackValue v = top(in);
    if (v.is_string()) {
        put_at_most(in, string_text(in, v), width != 0 ? width : no_limit);
        pop(in);
        return;
    }
    if (v.is_na_or_err()) {
        pop(in);
        static_assert(sizeof in.words.na_text == sizeof in.words.err_text);
        const char* word = v.is_na() ? in.words.na_text : in.words.err_text;
        put_aligned(in, word, static_cast<std::uint16_t>(::strnlen(word, sizeof in.words.na_text)), width);
        return;
    }
    std::uint16_t length = 0;
    if (!style_text(in, code, width, length)) {
        put_asterisks(in, width != 0 ? width : failure_asterisks);
        return;
    }
    put_aligned(in, buffer(in), length, width);
}

}  // namespace kalven
