// The interpreter's handler table: one entry per code 0x00 to 0x79. A
// handler takes no arguments: it works on the evaluation stack and reads
// its inline operands through the operand pointer.
#pragma once

#include <cstdint>

#include "base/bytecode.h"
#include "base/function_handlers.h"

namespace kalven {

struct HandlerEntry {
    Handler handler;
    // Stack entries the code takes. The codes with a count byte check the
    // count themselves and have 0 here.
    std::uint8_t operands;
};

inline constexpr int handler_count = opcode::last_function + 1;

// The entry of a code below handler_count.
const HandlerEntry& handler_entry(std::uint8_t code);

}  // namespace kalven
