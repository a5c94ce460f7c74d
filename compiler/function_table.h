// The compiler's function table: one entry per function code 0x1F..0x79, in
// code order, with the argument descriptor of each function and whether it
// has a name slot, built from the function list (base/functions.h). The
// names themselves are loaded into the data block at library
// initialisation, from string id 1027 + (code - 0x1F).
#pragma once

#include <array>
#include <cstdint>

#include "base/bytecode.h"
#include "base/compiler_state.h"
#include "base/functions.h"

namespace kalven {

struct FunctionEntry {
    std::uint8_t descriptor;
    bool has_name;
};

inline constexpr std::array<FunctionEntry, function_count> function_table = [] {
    std::array<FunctionEntry, function_count> table{};
    for (std::size_t i = 0; i < functions.size(); ++i) {
        table[i] = FunctionEntry{functions[i].arguments.descriptor, functions[i].has_name_slot};
    }
    return table;
}();

// Position of a function code in the table (code 0x1F..0x79).
constexpr int function_index(std::uint8_t code) { return code - opcode::first_function; }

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
