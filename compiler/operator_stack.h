// The operator stack of the parser: 16-bit entries that stand for pending
// operators, parentheses, function calls and the operands already written.
#pragma once

#include <cstdint>

#include "base/bytecode.h"
#include "base/instance.h"

namespace kalven {

// Entry values. 0x00..0x0E are the operators 0..14; a function call is its
// opcode in the low byte and the number of complete arguments in the high
// byte.
namespace entry {
inline constexpr std::uint16_t operator_count = 15;
inline constexpr std::uint16_t bottom = 0x0F;     // pushed first
inline constexpr std::uint16_t end = 0x10;        // the text has ended
inline constexpr std::uint16_t open = 0x11;       // "("
inline constexpr std::uint16_t close = 0x12;      // ")", only ever on top
inline constexpr std::uint16_t separator = 0x13;  // argument separator, only ever on top
inline constexpr std::uint16_t value = 0xFE;      // the code of one value has been written
inline constexpr std::uint16_t range = 0xFF;      // the code of one range reference has been written
}  // namespace entry

constexpr std::uint8_t entry_code(std::uint16_t e) { return static_cast<std::uint8_t>(e); }
constexpr std::uint8_t complete_arguments(std::uint16_t e) { return static_cast<std::uint8_t>(e >> 8); }
constexpr std::uint16_t function_call_entry(std::uint8_t code, std::uint8_t complete) {
    return static_cast<std::uint16_t>(complete << 8 | code);
}

constexpr bool is_operator(std::uint16_t e) { return e < entry::operator_count; }
constexpr bool is_operand(std::uint16_t e) { return e == entry::value || e == entry::range; }
// Low byte 0x1F..0xFD: a built-in or add-in function.
constexpr bool is_function_call(std::uint16_t e) {
    return entry_code(e) >= opcode::first_function && entry_code(e) < entry::value;
}

// Internal error 4: the operator stack is full.
[[noreturn]] void fail_operator_stack_full(Instance& in);

// Pushes one entry, at the position of the token being read; the 125th
// raises internal error 4.
inline void push_entry(Instance& in, std::uint16_t e) {
    const std::uint16_t count = in.compiler.operator_count;
    if (count >= operator_stack_capacity) [[unlikely]]
        fail_operator_stack_full(in);
    in.compiler.entry_positions[count] = in.compiler.token_start;
    in.compiler.operator_stack[count] = e;
    in.compiler.operator_count = static_cast<std::uint16_t>(count + 1);
}

inline int entry_count(const Instance& in) { return in.compiler.operator_count; }
// The entry `depth` below the top (0 is the top); depth < entry_count.
inline std::uint16_t& entry_below_top(Instance& in, int depth) {
    return in.compiler.operator_stack[in.compiler.operator_count - 1 - depth];
}
// Where the text of the entry `depth` below the top begins.
inline std::uint16_t position_below_top(const Instance& in, int depth) {
    return in.compiler.entry_positions[in.compiler.operator_count - 1 - depth];
}
// Moves the top entry, with its position, to `depth` below the top.
inline void move_top_down(Instance& in, int depth) {
    const int top = in.compiler.operator_count - 1;
    in.compiler.operator_stack[top - depth] = in.compiler.operator_stack[top];
    in.compiler.entry_positions[top - depth] = in.compiler.entry_positions[top];
}

}  // namespace kalven
