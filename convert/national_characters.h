// Which characters can be national characters (the decimal character, the
// argument separator and the thousands character): those that no formula
// or result can mistake for anything else.
#pragma once

#include <cstdint>

namespace kalven {

// What the usable national characters are, for messages.
inline constexpr char usable_national_characters[] =
    "a printable character other than a digit, a letter, an operator, a quotation mark, @, $, (, ) or a space";

// True when the byte, read in the code page, is a printable character that
// is not a digit (nor another number sign: superscripts, fractions), a
// letter, an operator or a sign the formula language gives a meaning of its
// own (+ - * / ^ = < > & # % ! @ $ ( )), a quotation mark (" and the
// typographic ones) or a space. A no-break space (U+00A0), the thousands
// character of many locales, is one.
bool is_usable_national_character(char c, std::uint16_t code_page);

// True when the character is a letter: those of the alphabets of the three
// pages (Latin with its marks, Greek), the modifier letters and the feminine
// and masculine ordinals.
bool is_letter(char32_t character);

}  // namespace kalven
