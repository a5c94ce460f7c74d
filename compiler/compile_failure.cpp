#include "compiler/compile_failure.h"

#include "base/instance.h"
#include "compiler/operator_stack.h"
#include "compiler/precedence_table.h"

namespace kalven {
namespace {

// Why the operator stack entry at `index` (1 and up, above the bottom mark)
// can never be reduced, whatever text follows it; none when it can.
FailureReason never_reduced(const Instance& in, int index) {
    const std::uint16_t* stack = in.compiler.operator_stack;
    const std::uint16_t e = stack[index];
    const std::uint16_t below = stack[index - 1];
    // ")" and a separator are reduced as soon as they are read, with an
    // operand and "(" below them, or never.
    const bool bracketed = index >= 2 && is_operand(below) && stack[index - 2] == entry::open;
    if (e == entry::close && !bracketed) {
        return is_operand(below) || below == entry::bottom ? FailureReason::unmatched_closing_parenthesis
                                                           : FailureReason::operand_expected;
    }
    if (e == entry::separator && !bracketed) {
        return is_operand(below) ? FailureReason::separator_outside_function : FailureReason::operand_expected;
    }
    // No rule joins two operands, or an operand and a "(" after it.
    if ((is_operand(e) || e == entry::open) && is_operand(below)) return FailureReason::operator_expected;
    // A range is taken only as an argument, or inside grouping parentheses;
    // an operator after it would take it as its left operand.
    if (e == entry::range &&
        (below != entry::open || (index + 1 < in.compiler.operator_count && is_operator(stack[index + 1])))) {
        return FailureReason::range_not_allowed;
    }
    // An operator after an operand is used infix, any other prefix; the entry
    // below never changes, so a use the operator lacks is never reduced.
    if (is_operator(e)) {
        const OperatorUses& uses = precedence_table[e];
        if (is_operand(below) && uses.infix_precedence == no_use) return FailureReason::operator_expected;
        if (!is_operand(below) && uses.prefix_precedence == no_use) return FailureReason::operand_expected;
    }
    return FailureReason::none;
}

}  // namespace

void clear_failure(Instance& in) { in.compiler.failure = CompileFailure{0, FailureReason::none}; }

void record_failure(Instance& in, std::uint16_t position, FailureReason reason) {
    CompileFailure& failure = in.compiler.failure;
    if (failure.reason != FailureReason::none) return;
    // The entries' positions grow from the bottom of the stack to its top.
    const int count = in.compiler.operator_count;
    for (int i = 1; i < count; ++i) {
        const std::uint16_t at = in.compiler.entry_positions[i];
        if (at >= position) break;
        if (const FailureReason stuck = never_reduced(in, i); stuck != FailureReason::none) {
            failure = CompileFailure{at, stuck};
            return;
        }
    }
    // The scanner failed inside a token, a literal, name or reference that
    // follows an operand: nothing could have joined the two.
    const std::uint16_t token = in.compiler.token_start;
    if (token < position && count > 1 && is_operand(in.compiler.operator_stack[count - 1]) &&
        in.compiler.entry_positions[count - 1] < token) {
        failure = CompileFailure{token, FailureReason::operator_expected};
        return;
    }
    failure = CompileFailure{position, reason};
}

}  // namespace kalven
