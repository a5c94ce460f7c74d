// The function table: one entry per function code 0x1F..0x79, in code order,
// with the argument descriptor of each function and whether it has a name.
// The names themselves are loaded into the data block at library
// initialisation, from string id 1027 + (code - 0x1F).
#pragma once

#include <array>
#include <cstdint>

#include "compiler/bytecode.h"
#include "compiler/compiler_state.h"
#include "resources/string_table.h"

namespace kalven {

// Argument descriptor: bits 0..6 the number of arguments (any_arguments: any
// number, at least one, written as a count byte after the opcode); bit 7 set
// when an argument may be a range.
inline constexpr std::uint8_t argument_count_mask = 0x7F;
inline constexpr std::uint8_t any_arguments = 0x7F;
inline constexpr std::uint8_t ranges_allowed_flag = 0x80;

struct FunctionEntry {
    std::uint8_t descriptor;
    bool has_name;
};

namespace function_table_detail {
inline constexpr bool named = true;
inline constexpr bool nameless = false;
}  // namespace function_table_detail

// clang-format off
inline constexpr std::array<FunctionEntry, function_count> function_table = [] {
    using namespace function_table_detail;
    return std::array<FunctionEntry, function_count>{{
        {0x00, named},  // 0x1F "@NA"
        {0x00, named},  // 0x20 "@ERR"
        {0x01, named},  // 0x21 "@ABS("
        {0x01, named},  // 0x22 "@INT("
        {0x01, named},  // 0x23 "@SQRT("
        {0x01, named},  // 0x24 "@LOG("
        {0x01, named},  // 0x25 "@LN("
        {0x00, named},  // 0x26 "@PI"
        {0x01, named},  // 0x27 "@SIN("
        {0x01, named},  // 0x28 "@COS("
        {0x01, named},  // 0x29 "@TAN("
        {0x02, named},  // 0x2A "@ATAN2("
        {0x01, named},  // 0x2B "@ATAN("
        {0x01, named},  // 0x2C "@ASIN("
        {0x01, named},  // 0x2D "@ACOS("
        {0x01, named},  // 0x2E "@EXP("
        {0x02, named},  // 0x2F "@MOD("
        {0x7F, named},  // 0x30 "@CHOOSE("
        {0x01, named},  // 0x31 "@ISNA("
        {0x01, named},  // 0x32 "@ISERR("
        {0x00, named},  // 0x33 "@FALSE"
        {0x00, named},  // 0x34 "@TRUE"
        {0x00, named},  // 0x35 "@RAND"
        {0x03, named},  // 0x36 "@DATE("
        {0x00, named},  // 0x37 "@NOW"
        {0x03, named},  // 0x38 "@PMT("
        {0x03, named},  // 0x39 "@PV("
        {0x03, named},  // 0x3A "@FV("
        {0x03, named},  // 0x3B "@IF("
        {0x01, named},  // 0x3C "@DAY("
        {0x01, named},  // 0x3D "@MONTH("
        {0x01, named},  // 0x3E "@YEAR("
        {0x02, named},  // 0x3F "@ROUND("
        {0x03, named},  // 0x40 "@TIME("
        {0x01, named},  // 0x41 "@HOUR("
        {0x01, named},  // 0x42 "@MINUTE("
        {0x01, named},  // 0x43 "@SECOND("
        {0x01, named},  // 0x44 "@ISNUMBER("
        {0x01, named},  // 0x45 "@ISSTRING("
        {0x01, named},  // 0x46 "@LENGTH("
        {0x01, named},  // 0x47 "@VALUE("
        {0x02, named},  // 0x48 "@STRING("
        {0x03, named},  // 0x49 "@MID("
        {0x01, named},  // 0x4A "@CHAR("
        {0x01, named},  // 0x4B "@CODE("
        {0x03, named},  // 0x4C "@FIND("
        {0x01, named},  // 0x4D "@DATEVALUE("
        {0x01, named},  // 0x4E "@TIMEVALUE("
        {0x01, named},  // 0x4F "@CELLPOINTER("
        {0xFF, named},  // 0x50 "@SUM("
        {0xFF, named},  // 0x51 "@AVG("
        {0xFF, named},  // 0x52 "@COUNT("
        {0xFF, named},  // 0x53 "@MIN("
        {0xFF, named},  // 0x54 "@MAX("
        {0x83, named},  // 0x55 "@VLOOKUP("
        {0x82, named},  // 0x56 "@NPV("
        {0xFF, named},  // 0x57 "@VAR("
        {0xFF, named},  // 0x58 "@STD("
        {0x82, named},  // 0x59 "@IRR("
        {0x83, named},  // 0x5A "@HLOOKUP("
        {0x83, named},  // 0x5B "@DSUM("
        {0x83, named},  // 0x5C "@DAVG("
        {0x83, named},  // 0x5D "@DCOUNT("
        {0x83, named},  // 0x5E "@DMIN("
        {0x83, named},  // 0x5F "@DMAX("
        {0x83, named},  // 0x60 "@DVAR("
        {0x83, named},  // 0x61 "@DSTD("
        {0x83, named},  // 0x62 "@INDEX("
        {0x81, named},  // 0x63 "@COLS("
        {0x81, named},  // 0x64 "@ROWS("
        {0x02, named},  // 0x65 "@REPEAT("
        {0x01, named},  // 0x66 "@UPPER("
        {0x01, named},  // 0x67 "@LOWER("
        {0x02, named},  // 0x68 "@LEFT("
        {0x02, named},  // 0x69 "@RIGHT("
        {0x04, named},  // 0x6A "@REPLACE("
        {0x01, named},  // 0x6B "@PROPER("
        {0x82, named},  // 0x6C "@CELL("
        {0x01, named},  // 0x6D "@TRIM("
        {0x01, named},  // 0x6E "@CLEAN("
        {0x81, named},  // 0x6F "@S("
        {0x81, named},  // 0x70 "@N("
        {0x02, named},  // 0x71 "@EXACT("
        {0xFF, nameless},  // 0x72 no name ("@APP(" is never loaded)
        {0x81, named},  // 0x73 "@@("
        {0x03, named},  // 0x74 "@RATE("
        {0x03, named},  // 0x75 "@TERM("
        {0x03, named},  // 0x76 "@CTERM("
        {0x03, named},  // 0x77 "@SLN("
        {0x04, named},  // 0x78 "@SYD("
        {0x04, named},  // 0x79 "@DDB("
    }};
}();
// clang-format on

static_assert(opcode::first_function + function_count - 1 == opcode::last_function);

// Position of a function code in the table (code 0x1F..0x79).
constexpr int function_index(std::uint8_t code) { return code - opcode::first_function; }

// String id of the name of entry `index`.
constexpr std::uint16_t function_name_id(int index) {
    return static_cast<std::uint16_t>(string_id::first_function_name + index);
}

constexpr bool is_builtin_function(std::uint8_t code) {
    return code >= opcode::first_function && code <= opcode::last_function;
}

// The argument rule of any function code, built-in or add-in: add-in codes
// take any number of arguments and accept ranges.
constexpr std::uint8_t argument_descriptor(std::uint8_t code) {
    if (code >= opcode::first_addin) return any_arguments | ranges_allowed_flag;
    return function_table[function_index(code)].descriptor;
}
constexpr std::uint8_t expected_arguments(std::uint8_t code) { return argument_descriptor(code) & argument_count_mask; }
constexpr bool accepts_ranges(std::uint8_t code) { return (argument_descriptor(code) & ranges_allowed_flag) != 0; }

}  // namespace kalven
