// The scanner's operator table: token texts in the order they are tried, each
// with the operator stack entry it becomes. The first entry that matches at
// the current position wins, so "<>" and "<=" come before "<".
#pragma once

#include <array>
#include <cstdint>
#include <string_view>

#include "compiler/operator_stack.h"

namespace kalven {

// Where an entry's text comes from: written here, one of the three operator
// words loaded into the data block, or the national list separator.
enum class TokenText : std::uint8_t { fixed, operator_word, list_separator };

struct OperatorTableEntry {
    TokenText source;
    std::string_view text;  // for fixed
    std::uint8_t word;      // for operator_word: 0 "#AND#", 1 "#OR#", 2 "#NOT#"
    std::uint16_t token;    // the entry pushed onto the operator stack
};

// clang-format off
inline constexpr std::array<OperatorTableEntry, 19> operator_table{{
    {TokenText::fixed,          "-",  0, 1},
    {TokenText::fixed,          "+",  0, 0},
    {TokenText::fixed,          "*",  0, 2},
    {TokenText::fixed,          "/",  0, 3},
    {TokenText::fixed,          "^",  0, 4},
    {TokenText::fixed,          "=",  0, 5},
    {TokenText::fixed,          "<>", 0, 6},
    {TokenText::fixed,          "<=", 0, 7},
    {TokenText::fixed,          ">=", 0, 8},
    {TokenText::fixed,          "<",  0, 9},
    {TokenText::fixed,          ">",  0, 10},
    {TokenText::operator_word,  "",   0, 11},  // "#AND#"
    {TokenText::operator_word,  "",   1, 12},  // "#OR#"
    {TokenText::operator_word,  "",   2, 13},  // "#NOT#"
    {TokenText::fixed,          "&",  0, 14},
    {TokenText::fixed,          "(",  0, entry::open},
    {TokenText::fixed,          ")",  0, entry::close},
    {TokenText::list_separator, "",   0, entry::separator},
    {TokenText::fixed,          ";",  0, entry::separator},
}};
// clang-format on

}  // namespace kalven
