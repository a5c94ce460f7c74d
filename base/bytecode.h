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

// The @functions by code, each named after its name in formulas ("@PMT(" is
// pmt; a name that is a C++ word takes a trailing "_"; "@@(" is at). 0x72 is
// app: its name, "@APP(", is never loaded, so no formula calls it.
// base/functions.h holds the row of each.
namespace fn {
// clang-format off
enum : std::uint8_t {
    na = 0x1F,           err = 0x20,          abs = 0x21,          int_ = 0x22,         sqrt = 0x23,         log = 0x24,
    ln = 0x25,           pi = 0x26,           sin = 0x27,          cos = 0x28,          tan = 0x29,          atan2 = 0x2A,
    atan = 0x2B,         asin = 0x2C,         acos = 0x2D,         exp = 0x2E,          mod = 0x2F,          choose = 0x30,
    isna = 0x31,         iserr = 0x32,        false_ = 0x33,       true_ = 0x34,        rand = 0x35,         date = 0x36,
    now = 0x37,          pmt = 0x38,          pv = 0x39,           fv = 0x3A,           if_ = 0x3B,          day = 0x3C,
    month = 0x3D,        year = 0x3E,         round = 0x3F,        time = 0x40,         hour = 0x41,         minute = 0x42,
    second = 0x43,       isnumber = 0x44,     isstring = 0x45,     length = 0x46,       value = 0x47,        string = 0x48,
    mid = 0x49,          char_ = 0x4A,        code = 0x4B,         find = 0x4C,         datevalue = 0x4D,    timevalue = 0x4E,
    cellpointer = 0x4F,  sum = 0x50,          avg = 0x51,          count = 0x52,        min = 0x53,          max = 0x54,
    vlookup = 0x55,      npv = 0x56,          var = 0x57,          std_ = 0x58,         irr = 0x59,          hlookup = 0x5A,
    dsum = 0x5B,         davg = 0x5C,         dcount = 0x5D,       dmin = 0x5E,         dmax = 0x5F,         dvar = 0x60,
    dstd = 0x61,         index = 0x62,        cols = 0x63,         rows = 0x64,         repeat = 0x65,       upper = 0x66,
    lower = 0x67,        left = 0x68,         right = 0x69,        replace = 0x6A,      proper = 0x6B,       cell = 0x6C,
    trim = 0x6D,         clean = 0x6E,        s = 0x6F,            n = 0x70,            exact = 0x71,        app = 0x72,
    at = 0x73,           rate = 0x74,         term = 0x75,         cterm = 0x76,        sln = 0x77,          syd = 0x78,
    ddb = 0x79,
};
// clang-format on
static_assert(int{na} == opcode::first_function && int{ddb} == opcode::last_function);
}  // namespace fn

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
