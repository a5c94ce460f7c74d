/*
 * Hands out the inline operands that follow a bytecode. Each reader moves the operand pointer
 * through take, which checks the room left first, so a refused read leaves the pointer where it
 * was. The pointers returned lead into the bytecode itself, not to a copy.
 */
#include "evaluator/operand_access.h"

#include <cstring>

#include "base/fatal_error.h"
#include "base/instance.h"

namespace kalven {
namespace {

// The bytes left before the end of the bytecode buffer, or "enough" when the
// bytecode lies elsewhere.
std::size_t operand_room(const Instance& in) {
    const EvaluationState& ev = in.evaluation;
    if (ev.operand_end == nullptr) return SIZE_MAX;
    // A pointer at or past the end gives 0, as the unsigned difference would otherwise wrap to a
    // huge room.
    return ev.operand_pointer < ev.operand_end ? static_cast<std::size_t>(ev.operand_end - ev.operand_pointer) : 0;
}

const std::uint8_t* take(Instance& in, std::size_t n) {
    if (operand_room(in) < n) fail_request(in, error::undefined_bytecode);
    const std::uint8_t* at = in.evaluation.operand_pointer;
    in.evaluation.operand_pointer += n;
    return at;
}

}  // namespace

std::uint8_t read_operand_byte(Instance& in) { return *take(in, 1); }

std::uint16_t read_operand_word(Instance& in) {
    const std::uint8_t* at = take(in, 2);
    return static_cast<std::uint16_t>(at[0] | (at[1] << 8));
}

const std::uint8_t* read_operand_bytes(Instance& in, std::uint16_t n) { return take(in, n); }

const char* read_operand_text(Instance& in) {
    const auto* text = reinterpret_cast<const char*>(in.evaluation.operand_pointer);
    const std::size_t room = operand_room(in);
    // Without a terminator strnlen gives room itself, so take fails: 3 bytes left ask for 4.
    const std::size_t length = room == SIZE_MAX ? std::strlen(text) : ::strnlen(text, room);
    take(in, length + 1);  // the terminator must lie within the buffer too
    return text;
}

void require_operands(Instance& in, int n) {
    // stack_top is the index of the top entry, so the depth is one more.
    if (in.evaluation.stack_top + 1 < n) fail_request(in, error::undefined_bytecode);
}

}  // namespace kalven
