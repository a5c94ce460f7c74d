// The interpreter's handler table: one entry per code 0x00 to 0x79. A
// handler takes no arguments: it works on the evaluation stack and reads
// its inline operands through the operand pointer.
#pragma once

#include <array>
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

// The table of each function mode, faithful first: handler_count entries,
// indexed by code. The two differ only in the entries of the @functions
// the faithful mode does not compute.
extern const std::array<HandlerEntry, handler_count> handler_tables[function_mode_count];

inline const HandlerEntry* handler_table_of(Functions mode) {
    return handler_tables[mode == Functions::complete ? 1 : 0].data();
}

// The entry of a code below handler_count in the faithful mode's table.
const HandlerEntry& handler_entry(std::uint8_t code);

}  // namespace kalven
