/*
 * Turns formula text in the work buffer into bytecode, sharing all progress through in.compiler.
 * After the terminator check, a text that starts with "<<" goes to the link path; any other enters
 * a loop where scan_token reads and reduce accepts, fails or asks for more. The stack, positions
 * and write position must be set before that loop.
 */
#include "compiler/compiler.h"

#include "base/instance.h"
#include "compiler/arithmetic_run.h"
#include "compiler/compile_failure.h"
#include "compiler/link_reference.h"
#include "compiler/operator_stack.h"
#include "compiler/parser.h"
#include "compiler/scanner.h"
#include "compiler/terminator_search.h"

namespace kalven {

std::uint16_t compile(Instance& in, std::uint16_t text_offset, ArithmeticRuns runs) {
    reset_compiler(in);
    clear_failure(in);
    // Everything below reads up to the terminator, which must be in the buffer.
    if (text_offset >= work_buffer_size ||
        !has_terminator(in.work_buffer + text_offset, work_buffer_size - text_offset)) {
        // The stack was just emptied, so record_failure finds no earlier entry to blame and keeps
        // this position and reason.
        record_failure(in, work_buffer_size, FailureReason::formula_too_long);
        return compile_failed;
    }
    return compile_terminated(in, text_offset, runs);
}

std::uint16_t compile_terminated(Instance& in, std::uint16_t text_offset, ArithmeticRuns runs) {
    reset_compiler(in);
    clear_failure(in);
    const char* text = in.work_buffer;
    std::uint16_t p = text_offset;
    while (text[p] == '+') ++p;
    in.compiler.text_position = p;
    // push_entry stamps each entry with token_start, so this precedes the bottom mark; for "++5"
    // at offset 10 both positions become 12.
    in.compiler.token_start = p;
    if (text[p] == '<' && text[p + 1] == '<') return compile_link_reference(in);

    in.compiler.saved_cell = in.current_cell;
    // Number literals are built on the evaluation stack; whatever an earlier
    // request left there is of no use any more.
    in.evaluation.stack_top = -1;
    push_entry(in, entry::bottom);
    in.compiler.write_position = 0;

    for (;;) {
        // Tried again before each scanned token, so a run can also begin mid-formula.
        if (runs == ArithmeticRuns::on) {
            const Reduction run = run_arithmetic(in);
            if (run == Reduction::accepted) return in.compiler.write_position;
            if (run == Reduction::failed) return compile_failed;
        }
        if (!scan_token(in)) return compile_failed;
        switch (reduce(in)) {
            case Reduction::accepted:
                return in.compiler.write_position;
            case Reduction::failed:
                return compile_failed;
            case Reduction::scan_on:
                break;
        }
    }
}

void reset_compiler(Instance& in) { in.compiler.operator_count = 0; }

}  // namespace kalven
