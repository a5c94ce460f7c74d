// The interpreter's handler table: one entry per code 0x00 to 0x79. A
// handler takes no arguments: it works on the evaluation stack and reads
// its inline operands through the operand pointer.
#pragma once

#include <cstdint>

#include "base/bytecode.h"
#include "base/function_handlers.h"
#include "base/function_mode.h"

namespace kalven {

struct HandlerEntry {
    Handler handler;
    // Stack entries the code takes. The codes with a count byte check the
    // count themselves and have 0 here.
    std::uint8_t operands;
};

inline constexpr int handler_count = opcode::last_function + 1;

// The table of a function mode: handler_count entries, indexed by code.
// The two tables differ only in the entries of the @functions the faithful
// mode does not compute.
const HandlerEntry* handler_table_of(Functions mode);

// The entry of a code below handler_count in the faithful mode's table.
const HandlerEntry& handler_entry(std::uint8_t code);

}  // namespace kalven
