// The parser's table of operators 0..14: precedence and opcode of the prefix
// and the infix use of each (a higher precedence binds more tightly). A use
// that does not exist is 0xFF in both of its columns.
#pragma once

#include <array>
#include <cstdint>

#include "base/bytecode.h"
#include "compiler/operator_stack.h"

namespace kalven {

inline constexpr std::uint8_t no_use = 0xFF;

struct OperatorUses {
    std::uint8_t prefix_precedence;
    std::uint8_t prefix_opcode;
    std::uint8_t infix_precedence;
    std::uint8_t infix_opcode;
};

// clang-format off
inline constexpr std::array<OperatorUses, entry::operator_count> precedence_table{{
    //  prefix                       infix
    {6,      opcode::unary_plus,  4,      opcode::addition},          //  0 "+"
    {6,      opcode::negation,    4,      opcode::subtraction},       //  1 "-"
    {no_use, no_use,              5,      opcode::multiplication},    //  2 "*"
    {no_use, no_use,              5,      opcode::division},          //  3 "/"
    {no_use, no_use,              7,      opcode::power},             //  4 "^"
    {no_use, no_use,              3,      opcode::equal},             //  5 "="
    {no_use, no_use,              3,      opcode::not_equal},         //  6 "<>"
    {no_use, no_use,              3,      opcode::less_or_equal},     //  7 "<="
    {no_use, no_use,              3,      opcode::greater_or_equal},  //  8 ">="
    {no_use, no_use,              3,      opcode::less},              //  9 "<"
    {no_use, no_use,              3,      opcode::greater},           // 10 ">"
    {no_use, no_use,              1,      opcode::logical_and},       // 11 "#AND#"
    {no_use, no_use,              1,      opcode::logical_or},        // 12 "#OR#"
    {2,      opcode::logical_not, no_use, no_use},                    // 13 "#NOT#"
    {no_use, no_use,              1,      opcode::concatenation},     // 14 "&"
}};
// clang-format on

}  // namespace kalven
