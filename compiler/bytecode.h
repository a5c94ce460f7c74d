// The formula bytecode: every instruction with its operand bytes and the
// source text it comes from, and the encoding of cell references.
//
// An instruction is one opcode byte and its operands; multi-byte operands are
// little-endian. Operands come before the operation that consumes them, and
// every compiled formula ends with `end_of_formula`.
#pragma once

#include <cstdint>

namespace kalven {

namespace opcode {
// clang-format off
enum : std::uint8_t {
    //                                operand bytes            source form
    number_constant    = 0x00,  // 8: packed double           number literal not an integer in 0..32767
    cell_reference     = 0x01,  // 4: column word, row word   a single cell
    range_reference    = 0x02,  // 8: first cell, second cell two cells joined by full stops
    end_of_formula     = 0x03,  // -                          end of the text
    parenthesis_marker = 0x04,  // -  (no effect)             after a parenthesised sub-expression
    integer_constant   = 0x05,  // 2: signed 16-bit value     number literal that is an integer in 0..32767
    string_constant    = 0x06,  // the bytes, then 0x00       text in double quotes
    link_reference     = 0x07,  // 10 (only as the first)     text beginning with "<<"
    negation           = 0x08,  // -                          prefix "-"
    addition           = 0x09,  // -                          infix "+"
    subtraction        = 0x0A,  // -                          infix "-"
    multiplication     = 0x0B,  // -                          "*"
    division           = 0x0C,  // -                          "/"
    power              = 0x0D,  // -                          "^"
    equal              = 0x0E,  // -                          "="
    not_equal          = 0x0F,  // -                          "<>"
    less_or_equal      = 0x10,  // -                          "<="
    greater_or_equal   = 0x11,  // -                          ">="
    less               = 0x12,  // -                          "<"
    greater            = 0x13,  // -                          ">"
    logical_and        = 0x14,  // -                          "#AND#"
    logical_or         = 0x15,  // -                          "#OR#"
    logical_not        = 0x16,  // -                          prefix "#NOT#"
    unary_plus         = 0x17,  // -  (no effect)             prefix "+"
    concatenation      = 0x18,  // -                          "&"
    first_reserved     = 0x19,  // 0x19..0x1E: never written; evaluate to ERR
    last_reserved      = 0x1E,
    first_function     = 0x1F,  // 0x1F..0x79: "@" names; a count byte when the
    last_function      = 0x79,  //   function takes any number of arguments
    first_unassigned   = 0x7A,  // 0x7A..0x9B: never written; undefined bytecode
    last_unassigned    = 0x9B,
    first_addin        = 0x9C,  // 0x9C..0xFF: add-in functions, one count byte
};
// clang-format on
}  // namespace opcode

// Fixed-size operands of the operand instructions, in bytes after the opcode.
inline constexpr int number_operand_size = 8;
inline constexpr int cell_operand_size = 4;
inline constexpr int range_operand_size = 8;
inline constexpr int integer_operand_size = 2;
inline constexpr int link_operand_size = 10;
// The whole compiled form of a link reference, end included.
inline constexpr int link_reference_length = 1 + link_operand_size;

// Kinds of a link reference (the byte after its linked-file handle).
inline constexpr std::uint8_t link_kind_cell = 1;
inline constexpr std::uint8_t link_kind_range = 2;

// "@TODAY" has no entry of its own: the current date and time, then its
// integer part.
inline constexpr char today_name[] = "@TODAY";
inline constexpr std::uint8_t today_code[2] = {0x37, 0x22};

// --- reference encoding ---------------------------------------------------
//
// A column or row word holds either the absolute coordinate (bit 15 clear:
// column 0..255, row 0..8191 for rows 1..8192) or, with bit 15 set, the
// distance from the current cell modulo 16384 in bits 0 to 13.

inline constexpr std::uint16_t relative_flag = 0x8000;
inline constexpr std::uint16_t distance_mask = 0x3FFF;
inline constexpr std::uint16_t column_mask = 0x00FF;
inline constexpr std::uint16_t row_mask = 0x1FFF;
inline constexpr std::uint16_t last_column = 255;  // IV
inline constexpr std::uint16_t last_row = 8191;    // row 8192

constexpr std::uint16_t encode_coordinate(std::uint16_t value, std::uint16_t current, bool absolute) {
    if (absolute) return value;
    return static_cast<std::uint16_t>(relative_flag | ((value - current) & distance_mask));
}

// The coordinate a word names, seen from the current cell.
constexpr std::uint16_t resolve_column(std::uint16_t word, std::uint16_t current) {
    if (!(word & relative_flag)) return word;
    return static_cast<std::uint16_t>((current + word) & column_mask);
}
constexpr std::uint16_t resolve_row(std::uint16_t word, std::uint16_t current) {
    if (!(word & relative_flag)) return word;
    return static_cast<std::uint16_t>((current + word) & row_mask);
}

}  // namespace kalven
