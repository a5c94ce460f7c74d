// The length of one instruction of the bytecode, its opcode and the operand
// bytes after it, so that a walk over a compiled formula steps from
// instruction to instruction without running it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>

#include "base/bytecode.h"
#include "base/functions.h"

namespace kalven {

// The bytes of the instruction at `code`, of which `room` bytes lie within
// the bytecode; 0 when it does not fit them or its code is none that the
// compiler writes (a link reference counts only as the first instruction,
// which its caller looks for).
inline std::size_t instruction_length(const std::uint8_t* code, std::size_t room) {
    if (room == 0) return 0;
    std::size_t length = 1;
    switch (code[0]) {
        case opcode::number_constant:
            length += number_operand_size;
            break;
        case opcode::cell_reference:
            length += cell_operand_size;
            break;
        case opcode::range_reference:
            length += range_operand_size;
            break;
        case opcode::integer_constant:
            length += integer_operand_size;
            break;
        case opcode::string_constant: {
            const auto* text = reinterpret_cast<const char*>(code + 1);
            const std::size_t characters = ::strnlen(text, room - 1);
            if (characters == room - 1) return 0;  // no terminator within the bytecode
            length += characters + 1;
            break;
        }
        case opcode::link_reference:
            length += link_operand_size;
            break;
        default:
            if (code[0] >= opcode::first_function && code[0] <= opcode::last_function) {
                if (function_of(code[0]).takes_count_byte()) ++length;
            } else if (code[0] >= opcode::first_unassigned) {
                return 0;
            }
            break;
    }
    return length <= room ? length : 0;
}

}  // namespace kalven
