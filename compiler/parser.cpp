#include "compiler/parser.h"

#include <array>

#include "base/bytecode.h"
#include "compiler/compile_failure.h"
#include "compiler/emitter.h"
#include "compiler/function_table.h"
#include "compiler/operator_stack.h"
#include "compiler/precedence_table.h"

namespace kalven {
namespace {

// (function, complete arguments) pairs whose next argument must be a range:
// the demanded ranges of the function list.
constexpr std::size_t range_position_count = [] {
    std::size_t count = 0;
    for (const FunctionDefinition& f : functions) count += f.arguments.demanded_range != no_demanded_range;
    return count;
}();
constexpr std::array<std::uint16_t, range_position_count> range_positions = [] {
    std::array<std::uint16_t, range_position_count> positions{};
    std::size_t count = 0;
    for (const FunctionDefinition& f : functions) {
        if (f.arguments.demanded_range == no_demanded_range) continue;
        positions[count++] = function_call_entry(f.code, static_cast<std::uint8_t>(f.arguments.demanded_range));
    }
    return positions;
}();

// A built-in function whose descriptor refuses ranges gets no range argument.
bool argument_allowed(std::uint16_t call, std::uint16_t operand) {
    return operand != entry::range || accepts_ranges(entry_code(call));
}

// Records the failure at the text of the entry `depth` below the top.
void fail_at_entry(Instance& in, int depth, FailureReason reason) {
    record_failure(in, position_below_top(in, depth), reason);
}

// Removes the top `n` entries.
void drop_entries(Instance& in, int n) {
    in.compiler.operator_count = static_cast<std::uint16_t>(in.compiler.operator_count - n);
}

// R2: "F ( operand separator" completes one more argument of the call F.
Reduction reduce_separator(Instance& in) {
    std::uint16_t& call = entry_below_top(in, 3);
    if (!is_function_call(call)) {
        fail_at_entry(in, 0, FailureReason::separator_outside_function);
        return Reduction::failed;
    }
    if (!argument_allowed(call, entry_below_top(in, 1))) {
        fail_at_entry(in, 1, FailureReason::range_not_allowed);
        return Reduction::failed;
    }
    // The count byte holds at most 255 arguments.
    if (complete_arguments(call) >= 0xFE) {
        fail_at_entry(in, 0, FailureReason::too_many_arguments);
        return Reduction::failed;
    }
    call = static_cast<std::uint16_t>(call + 0x100);
    drop_entries(in, 2);
    return Reduction::scan_on;
}

// R3: "F ( operand )" either groups (F is no call) or closes the call F.
Reduction reduce_close(Instance& in) {
    std::uint16_t& before = entry_below_top(in, 3);
    const std::uint16_t operand = entry_below_top(in, 1);
    const std::uint8_t code = entry_code(before);
    if (is_operand(code)) {  // an operand before "("
        fail_at_entry(in, 2, FailureReason::operator_expected);
        return Reduction::failed;
    }
    if (code < opcode::first_function) {
        entry_below_top(in, 2) = operand;
        drop_entries(in, 2);
        emit_byte(in, opcode::parenthesis_marker);
        return Reduction::scan_on;
    }
    if (!argument_allowed(before, operand)) {
        fail_at_entry(in, 1, FailureReason::range_not_allowed);
        return Reduction::failed;
    }
    emit_byte(in, code);
    const int arguments = complete_arguments(before) + 1;
    const std::uint8_t expected = expected_arguments(code);
    if (expected == any_arguments) {
        emit_byte(in, static_cast<std::uint8_t>(arguments));
    } else if (arguments != expected) {
        fail_at_entry(in, 0, FailureReason::wrong_number_of_arguments);
        return Reduction::failed;
    }
    before = entry::value;
    drop_entries(in, 3);
    return Reduction::scan_on;
}

// R5 at the end of the text: the failure is at the end, unless an entry
// that can never be reduced stands before it.
Reduction fail_at_end(Instance& in) {
    bool open = false;
    for (int depth = 1; depth < entry_count(in); ++depth) open = open || entry_below_top(in, depth) == entry::open;
    const bool operand_complete = is_operand(entry_below_top(in, 1));
    fail_at_entry(
        in, 0,
        operand_complete && open ? FailureReason::missing_closing_parenthesis : FailureReason::formula_ends_too_early);
    return Reduction::failed;
}

enum class OperatorStep : std::uint8_t { reduced, waits, failed };

// R4: "L P value top" with P an operator. P is infix after an operand L,
// prefix otherwise; it waits while the incoming operator binds more tightly.
OperatorStep reduce_operator(Instance& in) {
    const std::uint16_t incoming = entry_below_top(in, 0);
    const std::uint16_t op = entry_below_top(in, 2);
    const std::uint16_t left = entry_below_top(in, 3);
    const OperatorUses& uses = precedence_table[op];
    const bool infix = is_operand(left);
    const std::uint8_t precedence = infix ? uses.infix_precedence : uses.prefix_precedence;
    if (precedence == no_use) {
        fail_at_entry(in, 2, infix ? FailureReason::operator_expected : FailureReason::operand_expected);
        return OperatorStep::failed;
    }
    if (is_operator(incoming) && precedence < precedence_table[incoming].infix_precedence) return OperatorStep::waits;
    if (infix) {
        if (left == entry::range) {
            fail_at_entry(in, 3, FailureReason::range_not_allowed);
            return OperatorStep::failed;
        }
        emit_byte(in, uses.infix_opcode);
        entry_below_top(in, 3) = entry::value;
        move_top_down(in, 2);
        drop_entries(in, 2);
    } else {
        emit_byte(in, uses.prefix_opcode);
        entry_below_top(in, 2) = entry::value;
        move_top_down(in, 1);
        drop_entries(in, 1);
    }
    return OperatorStep::reduced;
}

}  // namespace

bool range_demanded(Instance& in) {
    if (entry_count(in) < 3 || entry_below_top(in, 0) != entry::open) return false;
    const std::uint16_t call = entry_below_top(in, 1);
    for (const std::uint16_t position : range_positions) {
        if (call == position) return true;
    }
    return false;
}

Reduction reduce(Instance& in) {
    for (;;) {
        const int count = entry_count(in);
        const std::uint16_t top = entry_below_top(in, 0);

        // R1: bottom, one value, end.
        if (count == 3 && entry_below_top(in, 2) == entry::bottom && entry_below_top(in, 1) == entry::value &&
            top == entry::end) {
            emit_byte(in, opcode::end_of_formula);
            return Reduction::accepted;
        }

        if (count >= 4) {
            // R2 and R3: an operand between "(" and a separator or ")".
            const bool bracketed = is_operand(entry_below_top(in, 1)) && entry_below_top(in, 2) == entry::open;
            if (bracketed && top == entry::separator) {
                if (reduce_separator(in) == Reduction::failed) return Reduction::failed;
                continue;
            }
            if (bracketed && top == entry::close) {
                if (reduce_close(in) == Reduction::failed) return Reduction::failed;
                continue;
            }
            // R4: an operator before a value, followed by anything but an operand.
            if (!is_operand(top) && entry_below_top(in, 1) == entry::value && is_operator(entry_below_top(in, 2))) {
                const OperatorStep step = reduce_operator(in);
                if (step == OperatorStep::failed) return Reduction::failed;
                if (step == OperatorStep::reduced) continue;
            }
        }

        // R5: nothing applies.
        return top == entry::end ? fail_at_end(in) : Reduction::scan_on;
    }
}

}  // namespace kalven
