// Every differential check of differential.h with the generator of its
// inputs, one row per fast path: the test suite runs each row for its
// rounds from a fixed seed (differential_test.cpp), the fuzz target
// fuzz_fast_paths runs each row on every input it finds, the generator then
// drawing from the fuzzer's bytes (draw.h). A new fast path is a new row.
//
// A row takes a data block as an engine instance begins (the function
// names loaded, the default national settings), which it may change, and
// returns the difference its check finds with what was drawn, or an empty
// text; it sets `exercised` when the input took the path the row is about
// (a literal the plain literal reads, a formula that compiles, ...), so
// that the suite sees the generator still reaches it.
#pragma once

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstring>
#include <span>
#include <string>
#include <vector>

#include "base/functions.h"
#include "differential.h"
#include "draw.h"
#include "evaluator/cells.h"
#include "formula_generator.h"
#include "kalven/kalven.h"
#include "numeric/powers_of_ten.h"

namespace kalven::differential {

using testing::Draw;

// A number as the stack holds it, from any bits: the kind from bit 15 of
// `sign_and_exponent`, the exponent from its low 11 bits (at most the
// largest), and the mantissa with its leading one, or with its top word clear
// at exponent 0 (as a subnormal double unpacks); zero for a zero mantissa.
inline StackValue number_from_bits(std::uint64_t mantissa, std::uint16_t sign_and_exponent) {
    if (mantissa == 0) return constants::zero;
    auto exponent = static_cast<std::uint16_t>(sign_and_exponent & 0x7FF);
    if (exponent > exponent_largest) exponent = exponent_largest;
    const std::uint8_t kind = (sign_and_exponent & 0x8000) ? kind_negative : kind_positive;
    mantissa = exponent == 0 ? mantissa & 0x0000'FFFF'FFFF'FFFFULL : mantissa | mantissa_leading_one;
    return StackValue{kind, exponent, mantissa};
}

// A cell's packed value as a range's memory holds it, from any bits, in one
// of four shapes: the bits as they come; a positive number within eight
// binades of 1 (long runs of additions in registers, with carries); a
// positive number near the largest (the sum overflows); a number near the
// smallest, subnormal ones among them. Then, as the cell reader gives them:
// a double that is not finite is NA, ERR or a string, and -0.0 is 0.
inline std::uint64_t cell_from_bits(std::uint64_t bits, unsigned shape) {
    constexpr std::uint64_t exponent_mask = 0x7FF0'0000'0000'0000ULL;
    const std::uint64_t binade = (bits >> 52) & 7;
    switch (shape % 4) {
        case 1:
            bits = (bits & packed_fraction_mask) | ((exponent_bias + binade) << 52);
            break;
        case 2:
            bits = (bits & packed_fraction_mask) | ((exponent_largest - 4 + (binade & 3)) << 52);
            break;
        case 3:
            bits = (bits & (packed_sign_bit | packed_fraction_mask)) | ((binade & 3) << 52);
            break;
        default:
            break;
    }
    if ((bits & exponent_mask) == exponent_mask) {
        constexpr std::uint64_t na = 0xFFF0'0000'0000'0000ULL;
        constexpr std::uint64_t err = 0x7FF0'0000'0000'0000ULL;
        constexpr std::uint64_t string = 0x7FF0'0001'0000'0000ULL;  // a string of no text
        static_assert(unpack(na).is_na() && unpack(err).is_err() && unpack(string).is_string());
        const std::uint64_t specials[] = {na, err, string};
        return specials[(bits & 0xFF) % 3];
    }
    return (bits & ~packed_sign_bit) == 0 ? 0 : bits;
}

// --- generators ------------------------------------------------------------------

// A mantissa of any length (its leading one anywhere).
inline std::uint64_t any_mantissa(Draw& d) { return d.word() >> d.below(64); }

// A number of any form the stack holds: zero now and then, subnormal
// mantissas at exponent 0, both signs, exponents from the smallest to the
// largest (so that results overflow and underflow too) or, with `near`, close
// to the exponent of `near`.
inline StackValue any_number(Draw& d, const StackValue* near = nullptr) {
    const std::uint64_t mantissa = d.one_in(16) ? 0 : any_mantissa(d);
    auto sign_and_exponent = static_cast<std::uint16_t>(d.word());
    if (near != nullptr) {
        const int exponent = near->exponent + static_cast<int>(d.below(130)) - 65;
        sign_and_exponent = static_cast<std::uint16_t>((sign_and_exponent & 0x8000) | (exponent & 0x07FF));
    }
    return number_from_bits(mantissa, sign_and_exponent);
}

inline StackValue normal_number(std::uint8_t kind, std::uint16_t exponent, std::uint64_t mantissa) {
    return StackValue{kind, exponent, mantissa | mantissa_leading_one};
}

inline std::uint8_t any_kind(Draw& d) { return d.one_in(2) ? kind_negative : kind_positive; }

// A national setting of decimal character and list separator, as the
// compiler tests take them.
struct Separators {
    char decimal;
    char list_separator;
};
inline constexpr Separators separator_settings[] = {{'.', ','}, {',', ';'}, {'.', ';'}, {'+', ','}, {'(', '.'}};

// The decimal character, currency symbol and its place, as the plain
// literal and the number parser meet them.
struct LiteralSettings {
    char decimal;
    const char* currency;
    std::uint8_t currency_position;
};
inline constexpr LiteralSettings literal_settings[] = {
    {'.', "$", 0x00}, {',', "$", 0x00}, {'.', "$", 0xFF}, {'.', ".", 0x00}, {',', ",", 0xFF},    {'.', "Fr", 0x00},
    {'.', "", 0x00},  {'5', "$", 0x00}, {'E', "$", 0x00}, {'%', "%", 0xFF}, {'\xFB', "$", 0x00},  // a byte whose sum
                                                                                                  // with 6 would carry
                                                                                                  // into the next
};

inline void use_literal_settings(Instance& in, const LiteralSettings& s) {
    in.national.decimal = s.decimal;
    std::memset(in.national.currency, 0, sizeof in.national.currency);
    std::memcpy(in.national.currency, s.currency, std::strlen(s.currency));
    in.national.currency_position = s.currency_position;
}

// The shape of a literal as formulas write them: up to so many digits
// before and after the decimal character, and now and then an exponent of
// up to so much.
struct LiteralShape {
    std::uint64_t integer_digits;
    std::uint64_t places;
    std::uint64_t exponent;
};
// Literals of every length for the number parser, with exponents; mostly
// plain ones, of up to 40 digits and with short exponents, for the scanner's
// plain literal.
inline constexpr LiteralShape any_literal{24, 30, 110};
inline constexpr LiteralShape mostly_plain{21, 21, 30};

// A literal as formulas write them: digits, a decimal character, more
// digits (often runs of zeros and ones), and what may follow it.
inline std::string well_formed_literal(Draw& d, char decimal, const LiteralShape& shape = any_literal) {
    std::string t;
    const auto integer_digits = d.below(shape.integer_digits);
    const auto places = d.below(shape.places);
    for (std::uint64_t k = 0; k < integer_digits; ++k) t += static_cast<char>('0' + d.below(10));
    if (places > 0 || d.one_in(4)) t += decimal;
    for (std::uint64_t k = 0; k < places; ++k) t += static_cast<char>('0' + d.below(k % 3 == 0 ? 2 : 10));
    static const char* const followers[] = {"", "", "", "+1", ")", "*2", "%", "E3", "$", ",5", ".5", "e-2"};
    t += followers[d.below(std::size(followers))];
    if (d.one_in(3)) {
        t += d.one_in(2) ? 'E' : 'e';
        const auto sign = d.below(3);
        if (sign == 1) t += '-';
        if (sign == 2) t += '+';
        t += std::to_string(d.below(shape.exponent));
    }
    return t;
}

// Digits, decimal characters, the characters that end a literal badly, the
// characters of the settings above; now and then any bytes.
inline std::string literal_text(Draw& d, char decimal) {
    switch (d.below(8)) {
        case 0:
            return d.bytes(24);
        case 1:
        case 2:
        case 3:
            return d.text("0123456789012345678901234567890123456789000999...,,%%EEe--+* $X)F5", 28);
        default:
            return well_formed_literal(d, decimal);
    }
}

// --- the rows ---------------------------------------------------------------------

struct Check {
    const char* name;
    int rounds;           // in the test suite
    int least_exercised;  // of those rounds, at least
    std::string (*run)(Instance& in, Draw& d, bool& exercised);
};

inline std::string with_text(std::string difference, const std::string& text) {
    if (!difference.empty()) difference += " on \"" + text + "\"";
    return difference;
}

// The number parser from a random place of a literal's text, now and then
// with the stack all but full.
inline std::string number_parser_round(Instance& in, Draw& d, bool& exercised) {
    in.national.decimal = d.one_in(4) ? ',' : '.';
    const std::string text = literal_text(d, '.');
    const int depth = d.one_in(16) ? stack_capacity - 1 - static_cast<int>(d.below(3)) : static_cast<int>(d.below(3));
    exercised = !text.empty() && text[0] >= '0' && text[0] <= '9';
    return with_text(check_number_parser(in, text.c_str(), depth), text);
}

inline std::string plain_literal_round(Instance& in, Draw& d, bool& exercised) {
    const LiteralSettings& s = literal_settings[d.below(std::size(literal_settings))];
    use_literal_settings(in, s);
    std::string text;
    switch (d.below(8)) {
        case 0:
            text = d.bytes(24);
            break;
        case 1:
        case 2:
        case 3:
            text = d.text("01234567890123456789000999..,,%Ee$+-*) F5", 25);
            break;
        default:
            text = well_formed_literal(d, s.decimal, mostly_plain);
            break;
    }
    return with_text(check_plain_literal(in, text.c_str(), &exercised), text);
}

// Texts of operators, operator words whole and cut short, in either case,
// separators, letters, digits and any other byte, under list separators and
// operator words that change which entries can match; matched at every
// position.
inline std::string operator_match_round(Instance& in, Draw& d, bool& exercised) {
    static constexpr char separators[] = {',', ';', '.', '+', '(', '&', ')'};
    static constexpr const char* word_sets[][3] = {
        {"#AND#", "#OR#", "#NOT#"},
        {"&AND&", "(OR(", ")NOT)"},
        {"-", ";", "&"},
        {"", "", ""},
    };
    static constexpr const char* pieces[] = {
        "#AND#", "#OR#", "#NOT#", "#AN", "#O", "#and#", "#Or#", "AND", "<>", "<=", ">=", "<", ">", "=", "-", "+",
        "*",     "/",    "^",     "&",   "(",  ")",     ";",    ",",   ".",  "A",  "n",  "1", " ", "@", "\""};
    in.national.list_separator = separators[d.below(std::size(separators))];
    const auto& words = word_sets[d.below(std::size(word_sets))];
    for (int w = 0; w < operator_word_count; ++w) {
        std::memset(in.compiler.operator_words[w], 0, operator_word_slot);
        std::memcpy(in.compiler.operator_words[w], words[w], std::strlen(words[w]));
    }
    std::string text;
    for (std::uint64_t i = 0, count = 1 + d.below(8); i < count; ++i) {
        switch (d.below(4)) {
            case 0: {  // one of this set's words, perhaps cut short
                const std::string word = words[d.below(3)];
                text += word.substr(0, word.size() - d.below(word.size() + 1));
                break;
            }
            case 1:
                text += static_cast<char>(1 + d.below(255));
                break;
            default:
                text += pieces[d.below(std::size(pieces))];
                break;
        }
    }
    for (std::size_t at = 0; at <= text.size(); ++at) {
        exercised = exercised || single_character_token(in, text[at]) != no_single_token;
        std::string difference = check_operator_token(in, text.c_str() + at);
        if (difference.empty()) difference = check_operator_match(in, text.c_str() + at);
        if (!difference.empty()) return with_text(difference + " at " + std::to_string(at), text);
    }
    return {};
}

// Names as formulas write them, whole, cut short and with more after them,
// and texts of letters and the characters names hold; now and then names of
// every shape written into random slots, indexed again.
inline std::string function_name_round(Instance& in, Draw& d, bool& exercised) {
    if (d.one_in(4)) {
        static constexpr const char* names[] = {"@",  "",   "@S", "@SUM(", "@@(",   "@1",
                                                "@a", "@(", "X",  "@SUMX", "@\x9A", "@_"};
        for (std::uint64_t k = 0, count = 1 + d.below(12); k < count; ++k) {
            char* slot = in.compiler.function_names[d.below(function_count)];
            const char* name = names[d.below(std::size(names))];
            std::memset(slot, 0, function_name_slot);
            std::memcpy(slot, name, std::strlen(name));
        }
        index_function_names(in.compiler);
    }
    for (int i = 0; i < 8; ++i) {
        std::string text;
        if (d.one_in(2)) {
            const std::string name = in.compiler.function_names[d.below(function_count)];
            switch (d.below(3)) {
                case 0:
                    text = name.substr(0, d.below(name.size() + 1));
                    break;
                case 1:
                    text = name + d.text("1)X(", 2);
                    break;
                default:
                    text = name;
                    break;
            }
        } else {
            text = "@" + d.text("ABCDEFGHIJKLMNOPQRSTUVWXYZabcsz@(.,1 #$", 8);
        }
        exercised = exercised || find_function_name(in, text.c_str()).slot >= 0;
        if (std::string difference = check_function_name(in, text.c_str()); !difference.empty()) {
            return with_text(difference, text);
        }
    }
    return {};
}

// A terminator at any place of the work buffer, or none, among random
// bytes, with 0x01 or a byte from 0x80 on beside it (the bytes whose borrow
// or top bit the word-wide test must not mistake for a terminator), from
// any offset.
inline std::string terminator_round(Instance& in, Draw& d, bool& exercised) {
    char* buffer = in.work_buffer;
    const auto beside = [&] { return static_cast<char>(d.one_in(3) ? 0x01 : 0x80 + d.below(128)); };
    for (int i = 0; i < work_buffer_size; ++i) {
        buffer[i] = static_cast<char>(d.one_in(4) ? beside() : 1 + d.below(255));
    }
    if (!d.one_in(8)) {
        const auto at = d.below(work_buffer_size);
        buffer[at] = '\0';
        if (at > 0) buffer[at - 1] = beside();
        if (at + 1 < work_buffer_size) buffer[at + 1] = beside();
    }
    const auto offset = d.below(work_buffer_size);
    exercised = std::memchr(buffer + offset, '\0', work_buffer_size - offset) != nullptr;
    return check_terminator_search(buffer + offset, work_buffer_size - offset);
}

// Any bytes anywhere in the bytecode buffer, or where they no longer fit.
inline std::string emit_bytes_round(Instance& in, Draw& d, bool& exercised) {
    const auto at = static_cast<std::uint16_t>(d.one_in(2) ? d.below(bytecode_buffer_size)
                                                           : bytecode_buffer_size + 1 - d.below(12));
    const int n = static_cast<int>(d.below(9));
    exercised = at + n > bytecode_buffer_size;
    return check_emit_bytes(in, at, d.word(), n);
}

// Texts of every length into the work buffer's sink from any count, at most
// any number of them, or with no sink.
inline std::string put_at_most_round(Instance& in, Draw& d, bool& exercised) {
    static constexpr const char* texts[] = {"", "1", "12345.678", "a text of some length, longer than a short field",
                                            "x"};
    attach_work_buffer(in);
    in.evaluation.sink.count = static_cast<std::uint16_t>(d.below(work_buffer_size + 2));
    if (d.one_in(17)) detach_sink(in);
    const std::uint16_t n = d.one_in(3) ? no_limit : static_cast<std::uint16_t>(d.below(60));
    const std::string text = d.one_in(4) ? d.bytes(80) : texts[d.below(std::size(texts))];
    exercised = in.evaluation.sink_attached && in.evaluation.sink.count < in.evaluation.sink.capacity;
    return with_text(check_put_at_most(in, text.c_str(), n), text);
}

inline std::string fixed_digits_round(Instance&, Draw& d, bool& exercised) {
    static constexpr char decimals[] = {'.', ',', '0', '5', '9', 'X', ' '};
    const std::uint64_t n = d.one_in(10) ? d.below(1000) : any_mantissa(d);
    const int places = static_cast<int>(d.below(16));
    const char decimal = decimals[d.below(std::size(decimals))];
    exercised = decimal < '0' || decimal > '9';
    std::string difference = check_fixed_digits(n, places, decimal);
    if (!difference.empty()) difference += " for " + std::to_string(n) + " places " + std::to_string(places);
    return difference;
}

inline std::string find_character_round(Instance&, Draw& d, bool& exercised) {
    char text[40];
    for (char& c : text) c = d.from("0123456789.,- ");
    const auto n = d.below(sizeof text);
    const char c = d.from("., -9");
    exercised = std::memchr(text, c, n) != nullptr;
    return check_find_character(text, n, c);
}

// Dividends below, at and above divisors of every length.
inline std::string quotient_round(Instance&, Draw& d, bool& exercised) {
    const std::uint64_t divisor = d.one_in(7) ? any_mantissa(d) : d.word() | mantissa_leading_one;
    std::uint64_t dividend = d.word();
    if (d.one_in(3)) dividend = divisor - 1 - d.below(256);
    if (d.one_in(11)) dividend = divisor;
    exercised = dividend < divisor;
    return check_quotient(dividend, divisor);
}

// Divisors with their leading one (the powers of ten's among them, and
// divisors of one or two words), dividends below them: zero, small, any,
// just below.
inline std::string reciprocal_quotient_round(Instance&, Draw& d, bool& exercised) {
    std::uint64_t divisor = d.word() | mantissa_leading_one;
    switch (d.below(4)) {
        case 0:
            divisor = powers_of_ten[d.below(powers_of_ten.size())].mantissa;
            break;
        case 1:
            divisor &= d.one_in(2) ? 0xFFFF'0000'0000'0000ULL : 0xFFFF'FFFF'0000'0000ULL;
            break;
        default:
            break;
    }
    std::uint64_t dividend = d.word() % divisor;
    switch (d.below(6)) {
        case 0:
            dividend = divisor - 1 - d.below(std::min<std::uint64_t>(divisor, 1024));
            break;
        case 1:
            dividend = d.below(1024);
            break;
        case 2:
            dividend >>= d.below(64);
            break;
        default:
            break;
    }
    exercised = dividend != 0;
    return check_reciprocal_quotient(dividend, divisor);
}

// Operands of every form, or operands whose alignment takes whole words, a
// byte and single bits: exponents of every range, short mantissas that
// cancel exactly, near neighbours; in both orders.
inline std::string add_round(Instance&, Draw& d, bool& exercised) {
    StackValue a;
    StackValue b;
    if (d.one_in(2)) {
        a = any_number(d);
        b = any_number(d, d.one_in(2) ? &a : nullptr);
    } else {
        static constexpr std::uint16_t exponents[] = {0x001, 0x010, 0x3FF, 0x400, 0x43E, 0x7F0, 0x7FE};
        const std::uint16_t base = exponents[d.below(std::size(exponents))];
        const std::uint64_t ma = d.word();
        std::uint64_t mb = d.word();
        if (d.one_in(3)) mb &= 0xFFFF'FF00'0000'0000ULL;  // short mantissas cancel exactly more often
        if (d.one_in(5)) mb = ma ^ d.below(256);          // near neighbours
        auto eb = static_cast<std::uint16_t>(base + static_cast<int>(d.below(141)) - 70);
        if (eb == 0 || eb > 0x7FE) eb = base;
        a = normal_number(any_kind(d), base, ma);
        b = d.one_in(50) ? constants::zero : normal_number(any_kind(d), eb, mb);
    }
    exercised = a.kind != b.kind;
    std::string difference = check_add(a, b);
    return difference.empty() ? check_add(b, a) : difference;
}

// A mantissa of 16-bit words that are all zeros, all ones, the top bit
// alone or any bits: the partial products that carry most and least.
inline std::uint64_t mantissa_of_words(Draw& d) {
    std::uint64_t m = 0;
    for (int w = 0; w < 4; ++w) {
        static constexpr std::uint64_t words[] = {0x0000, 0xFFFF, 0x8000, 0x0001};
        m = (m << 16) | (d.one_in(2) ? words[d.below(4)] : d.bits(16));
    }
    return m | mantissa_leading_one;
}

// Operands of every form, mantissas with zero words (whose products the
// words skip), or of words that carry most.
inline std::string multiply_round(Instance&, Draw& d, bool& exercised) {
    StackValue a = any_number(d);
    StackValue b = any_number(d, d.one_in(2) ? &a : nullptr);
    if (d.one_in(3)) {
        a = StackValue{any_kind(d), static_cast<std::uint16_t>(0x3FF + d.below(64)), mantissa_of_words(d)};
        b = StackValue{any_kind(d), static_cast<std::uint16_t>(0x3FF - d.below(64)), mantissa_of_words(d)};
    } else if (d.one_in(2)) {
        a = normal_number(kind_positive, 0x3FF, d.word());
        std::uint64_t mb = d.word();
        if (d.one_in(4)) mb &= 0xFFFF'0000'FFFF'0000ULL;
        b = normal_number(kind_positive, 0x3FF, mb);
    }
    exercised = !a.is_zero() && !b.is_zero();
    return check_multiply(a, b);
}

// Operands of every form, or divisors whose top word equals the dividend's,
// divisors of one word and dividends just below the divisor.
inline std::string divide_round(Instance&, Draw& d, bool& exercised) {
    StackValue a = any_number(d);
    StackValue b = any_number(d, d.one_in(2) ? &a : nullptr);
    if (d.one_in(2)) {
        std::uint64_t ma = d.word() | mantissa_leading_one;
        std::uint64_t mb = d.word() | mantissa_leading_one;
        switch (d.below(5)) {
            case 1:  // equal top words
                mb = (mb & 0xFFFF'0000'0000'0000ULL) | (ma & 0x0000'FFFF'FFFF'FFFFULL);
                break;
            case 2:
                mb &= 0xFFFF'0000'0000'0000ULL;
                break;
            case 3:  // just below the divisor
                ma = mb - 1;
                break;
            default:
                break;
        }
        a = normal_number(kind_positive, 0x3FF, ma);
        b = StackValue{kind_positive, 0x3FF, mb};
    }
    exercised = !b.is_zero();
    std::string difference = check_divide(a, b);
    return difference.empty() ? check_divide(b, a) : difference;
}

// Mantissas with any number of leading zeros at exponents near the smallest
// and the largest, or of any form.
inline std::string normalise_round(Instance&, Draw& d, bool& exercised) {
    StackValue v;
    if (d.one_in(2)) {
        const auto leading_zeros = d.below(65);
        const std::uint64_t mantissa = leading_zeros == 64 ? 0 : (d.word() | mantissa_leading_one) >> leading_zeros;
        const auto exponent = static_cast<std::uint16_t>(d.one_in(2) ? d.below(80) : 0x7FE - d.below(80) + 40);
        v = StackValue{any_kind(d), exponent, mantissa};
    } else {
        v = StackValue{any_kind(d), static_cast<std::uint16_t>(d.word()), any_mantissa(d)};
    }
    exercised = (v.mantissa & mantissa_leading_one) == 0;
    return check_normalise(v);
}

// Cells of each shape, now and then one of another shape in the run, on
// sums to start from of every kind: zero, numbers, NA and ERR.
inline std::string cell_sum_round(Instance& in, Draw& d, bool& exercised) {
    std::uint64_t cells[200];
    const auto shape = static_cast<unsigned>(d.below(4));
    const auto count = d.below(std::size(cells) + 1);
    for (std::uint64_t i = 0; i < count; ++i) cells[i] = cell_from_bits(d.word(), d.one_in(16) ? shape + 1 : shape);
    StackValue start = constants::zero;
    switch (d.below(5)) {
        case 1:
            start = unpack(cell_from_bits(d.word(), shape));
            break;
        case 2:
            start = number_from_bits(d.word(), static_cast<std::uint16_t>(d.word()));
            break;
        case 3:
            if (d.one_in(5)) start = d.one_in(2) ? constants::na : constants::err;
            break;
        default:
            break;
    }
    exercised = count > 1;
    return check_cell_sum(in, start, {cells, count});
}

// Texts of every length, mostly ASCII with bytes above 0x7F here and there.
inline std::string upper_case_round(Instance&, Draw& d, bool& exercised) {
    static constexpr std::uint16_t pages[] = {1004, 850, 437, 1252};
    std::string text(d.below(100), ' ');
    for (char& c : text) {
        const auto r = d.below(64);
        c = static_cast<char>(r == 0   ? 0x80 + d.below(0x80)
                              : r < 8  ? '@' + d.below(32)
                              : r < 16 ? 1 + d.below(0x7F)
                                       : 'Z' + d.below(34));
    }
    exercised = text.size() >= 24;
    const std::uint16_t page = pages[d.below(std::size(pages))];
    std::string difference = check_upper_case(text.c_str(), page);
    if (difference.empty()) difference = check_upper_case_and_copy(text.c_str(), page);
    return difference;
}

// A generated formula, now and then any bytes, under the decimal
// characters and list separators of separator_settings (or the default
// ones, without `any_settings`).
inline std::string formula_text(Instance& in, Draw& d, bool any_settings) {
    const Separators& s =
        any_settings ? separator_settings[d.below(std::size(separator_settings))] : separator_settings[0];
    in.national.decimal = s.decimal;
    in.national.list_separator = s.list_separator;
    if (d.one_in(16)) return d.bytes(work_buffer_size - 1);
    testing::FormulaGenerator generator(d);
    std::string text = generator.formula();
    if (s.decimal == ',') {
        for (char& c : text) c = c == '.' ? ',' : c == ',' ? ';' : c;
    }
    return text;
}

inline std::string compilation_round(Instance& in, Draw& d, bool& exercised) {
    const std::string text = formula_text(in, d, true);
    std::memcpy(in.work_buffer, text.c_str(), text.size() + 1);
    std::string difference = check_compilation(in);
    try {
        exercised = compile(in, 0) != compile_failed;
    } catch (const FatalError&) {
    }
    return with_text(difference, text);
}

inline std::string evaluation_of_formulas_round(Instance& in, Draw& d, bool& exercised) {
    const std::string text = formula_text(in, d, false);
    std::memcpy(in.work_buffer, text.c_str(), text.size() + 1);
    try {
        exercised = compile(in, 0) != compile_failed;
    } catch (const FatalError&) {
    }
    return exercised ? with_text(check_evaluation(in), text) : std::string();
}

// Codes the compiler never writes, operands cut off by the end of the
// buffer, and stacks that overflow.
inline std::string evaluation_of_bytecode_round(Instance& in, Draw& d, bool& exercised) {
    static constexpr std::uint8_t common[] = {0x00, 0x04, 0x05, 0x05, 0x05, 0x08, 0x09,
                                              0x0A, 0x0B, 0x0C, 0x17, 0x06, 0x1F, 0x20};
    const bool as_they_come = d.one_in(8);
    const auto length = static_cast<int>(1 + d.below(96));
    for (int i = 0; i < length; ++i) {
        const std::uint8_t b = d.byte();
        in.bytecode[i] = as_they_come ? b : b < 0xC0 ? common[b % sizeof common] : static_cast<std::uint8_t>(b % 0x7A);
    }
    exercised = d.one_in(5);
    if (exercised) {
        // The operands of the last codes run to the buffer's end.
        const int start = bytecode_buffer_size - length;
        std::memmove(in.bytecode + start, in.bytecode, static_cast<std::size_t>(length));
        return check_evaluation(in, static_cast<std::uint16_t>(start));
    }
    in.bytecode[length] = 0x03;
    return check_evaluation(in);
}

// A call of any function with arguments of every kind (numbers, texts, NA
// and ERR, cells and ranges, other calls), nested now and then: what the
// complete function mode's handlers meet.
inline std::string function_call(Draw& d, int depth) {
    const FunctionDefinition* f;
    do {
        f = &function_row(static_cast<int>(d.below(function_count)));
    } while (!f->has_name_slot);
    std::string text(f->name);
    if (f->argument_count() == 0) return text;
    const int count = f->takes_count_byte() ? 1 + static_cast<int>(d.below(4)) : f->argument_count();
    static constexpr const char* numbers[] = {"0",     "1",   "2",   "-1",  "3.7",   "60",
                                              "73050", "0.5", "255", "1E9", "-0.25", "15"};
    static constexpr const char* texts[] = {"",        "ABC",    "  A  B ",  "?B*",      "~X",        "15-MAR-94",
                                            "3/15/94", "MAR-94", "12:30 PM", "23:59:59", "B3",        "$C$2",
                                            "ADDRESS", "TYPE",   "1,5",      " 12.5 ",   "A\xC4\xDF", "CONTENTS"};
    static constexpr const char* references[] = {"A1", "B2", "C3..A1", "A1..D4", "B1..B4", "A1..A1", "D4"};
    for (int i = 0; i < count; ++i) {
        if (i > 0) text += ",";
        switch (d.below(depth > 0 ? 7 : 6)) {
            case 0:
            case 1:
                text += numbers[d.below(std::size(numbers))];
                break;
            case 2:
                text += std::string("\"") + texts[d.below(std::size(texts))] + "\"";
                break;
            case 3:
                text += d.one_in(2) ? "@NA" : "@ERR";
                break;
            case 4:
            case 5:
                text += references[d.below(std::size(references))];
                break;
            default:
                text += function_call(d, depth - 1);
                break;
        }
    }
    return text + ")";
}

// A sheet of every kind of cell: numbers, texts an address or a date, NA,
// ERR and empty cells.
inline void read_any_cell(void*, std::uint16_t column, std::uint16_t row, kalven_cell* out) {
    static constexpr const char* texts[] = {"B3", "dev", "15-mar-94", "Dept", "x"};
    switch ((column * 3 + row) % 6) {
        case 0:
            return;
        case 1:
            out->kind = KALVEN_CELL_NUMBER;
            out->number = column * 10.5 - row;
            return;
        case 2:
        case 3:
            out->kind = KALVEN_CELL_STRING;
            out->text = texts[(column + row) % 5];
            return;
        case 4:
            out->kind = KALVEN_CELL_NA;
            return;
        default:
            out->kind = KALVEN_CELL_ERR;
            return;
    }
}

// Calls of every function in the complete function mode, with and without
// cells.
inline std::string evaluation_of_calls_round(Instance& in, Draw& d, bool& exercised) {
    in.evaluation.function_mode = Functions::complete;
    if (d.one_in(2)) in.evaluation.cells = CellSource{read_any_cell, nullptr};
    const std::string text = function_call(d, 2);
    if (text.size() > static_cast<std::size_t>(longest_formula)) return {};
    std::memcpy(in.work_buffer, text.c_str(), text.size() + 1);
    try {
        exercised = compile(in, 0) != compile_failed;
    } catch (const FatalError&) {
    }
    if (!exercised) return {};
    // A run first, so that the range memory (outside the data block) has
    // the room both runs of the check need, and neither moves it.
    try {
        reset_stack(in);
        evaluate(in, in.bytecode, 0, 0);
    } catch (const FatalError&) {
    }
    std::string difference = with_text(check_evaluation(in), text);
    release_range_cells(in);
    return difference;
}

// A formula as a host hands it over: a generated one, now and then with a
// "+" before it, small letters in it, a first character that begins no
// formula, too long for the work buffer, empty, or any bytes; under any
// separators and any code page.
inline std::string request_round(Instance& in, Draw& d, bool& exercised) {
    static constexpr std::uint16_t pages[] = {1004, 850, 437, 1252};
    in.national.code_page = pages[d.below(std::size(pages))];
    std::string text = formula_text(in, d, true);
    switch (d.below(10)) {
        case 0:
            text = "+" + text;
            break;
        case 1:
            for (char& c : text) {
                if (c >= 'A' && c <= 'Z' && d.one_in(2)) c = static_cast<char>(c - 'A' + 'a');
            }
            break;
        case 2:
            text = d.from("A x$.,\xE4\"") + text;
            break;
        case 3:
            while (text.size() < static_cast<std::size_t>(longest_formula) + 2 - d.below(4)) text += "+1";
            break;
        case 4:
            text = d.one_in(2) ? "" : "+";
            break;
        default:
            break;
    }
    exercised = !text.empty() && std::strchr("+-@(#0123456789", text[0]) != nullptr &&
                text.size() - (text[0] == '+') <= static_cast<std::size_t>(longest_formula);
    return with_text(check_request(in, text), text);
}

inline constexpr Check fast_path_checks[] = {
    {"number_parser", 80000, 30000, number_parser_round},
    {"plain_literal", 70000, 20000, plain_literal_round},
    {"operator_match", 11200, 5000, operator_match_round},
    {"function_name", 12000, 6000, function_name_round},
    {"terminator_search", 3000, 1000, terminator_round},
    {"emit_bytes", 3000, 600, emit_bytes_round},
    {"put_at_most", 20000, 10000, put_at_most_round},
    {"fixed_digits", 300000, 100000, fixed_digits_round},
    {"find_character", 20000, 10000, find_character_round},
    {"quotient", 200000, 60000, quotient_round},
    {"reciprocal_quotient", 200000, 150000, reciprocal_quotient_round},
    {"add", 150000, 50000, add_round},
    {"multiply", 70000, 30000, multiply_round},
    {"divide", 70000, 30000, divide_round},
    {"normalise", 100000, 30000, normalise_round},
    {"cell_sum", 800, 600, cell_sum_round},
    {"upper_case", 20000, 10000, upper_case_round},
    {"compilation", 40000, 15000, compilation_round},
    {"evaluation_of_formulas", 30000, 15000, evaluation_of_formulas_round},
    {"evaluation_of_bytecode", 20000, 3000, evaluation_of_bytecode_round},
    {"evaluation_of_calls", 20000, 15000, evaluation_of_calls_round},
    {"request", 20000, 12000, request_round},
};

}  // namespace kalven::differential
