// The engine's fast paths against their definitions (reference/), one
// check per fast path: each runs both on the same input and returns what
// differs, or an empty text when nothing does. A check on the data block
// runs the two through compare_runs, which compares what each gives and
// the whole data block each leaves. The table of the checks with their
// generators is fast_path_checks.h.
#pragma once

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <span>
#include <string>

#include "base/fatal_error.h"
#include "base/instance.h"
#include "base/platform/upper_case.h"
#include "compiler/compile_failure.h"
#include "compiler/compiler.h"
#include "compiler/emitter.h"
#include "compiler/function_name_index.h"
#include "compiler/operator_matcher.h"
#include "compiler/terminator_search.h"
#include "convert/number_parser.h"
#include "convert/number_text.h"
#include "convert/plain_literal.h"
#include "engine/request.h"
#include "evaluator/interpreter.h"
#include "evaluator/list_functions.h"
#include "evaluator/numeric_operations.h"
#include "evaluator/stack.h"
#include "evaluator/text_sink.h"
#include "numeric/arithmetic.h"
#include "reference/compiler.h"
#include "reference/convert.h"
#include "reference/evaluator.h"
#include "reference/numeric.h"
#include "reference/request.h"
#include "reference/upper_case.h"

namespace kalven::differential {

inline std::string hex(std::uint64_t v) {
    char text[24];
    std::snprintf(text, sizeof text, "%016llx", static_cast<unsigned long long>(v));
    return text;
}

inline std::string describe(const StackValue& v) {
    return std::to_string(v.kind) + "/" + std::to_string(v.exponent) + "/" + hex(v.mantissa);
}

// The failure record is assigned whole, and its padding byte holds whatever
// the compiler left there: it is zeroed before two data blocks are
// compared byte for byte.
inline void clear_failure_padding(Instance& in) {
    const CompileFailure failure = in.compiler.failure;
    std::memset(static_cast<void*>(&in.compiler.failure), 0, sizeof failure);
    in.compiler.failure.position = failure.position;
    in.compiler.failure.reason = failure.reason;
}

// Where two data blocks first differ, or an empty text.
inline std::string compare_data_blocks(Instance& a, Instance& b) {
    clear_failure_padding(a);
    clear_failure_padding(b);
    if (std::memcmp(&a, &b, sizeof a) == 0) return {};
    const auto* x = reinterpret_cast<const unsigned char*>(&a);
    const auto* y = reinterpret_cast<const unsigned char*>(&b);
    std::size_t at = 0;
    while (x[at] == y[at]) ++at;
    return "data blocks differ from byte " + std::to_string(at);
}

// Clears the stack entries above the top: a run leaves there what it pushed
// and popped, which no one reads.
inline void clear_above_top(Instance& in) {
    for (int i = in.evaluation.stack_top + 1; i < stack_capacity; ++i) in.evaluation.stack[i] = StackValue{};
}

// The internal error a run raises, as text, or what the run returns.
template <class Run>
std::string catching(Run&& run) {
    try {
        return run();
    } catch (const FatalError& e) {
        return "error " + std::to_string(e.number);
    }
}

// Runs `fast`, then `reference`, each on the data block `in` as it is now:
// each is a callable taking the data block and returning a text of what it
// gave besides the data block (a result, an end, an error). Returns the two
// texts where they differ, else where the data blocks they leave differ,
// else an empty text. `in` is left as it was.
template <class Fast, class Reference>
std::string compare_runs(Instance& in, Fast&& fast, Reference&& reference) {
    static Instance before;  // too large for the stack of a fuzz run
    static Instance after_fast;
    before = in;
    const std::string fast_gives = fast(in);
    after_fast = in;
    in = before;
    const std::string reference_gives = reference(in);
    std::string difference;
    if (fast_gives != reference_gives) {
        difference = "\"" + fast_gives + "\" against \"" + reference_gives + "\"";
    } else {
        difference = compare_data_blocks(after_fast, in);
    }
    in = before;
    return difference;
}

// The number parser, its digits gathered in 64 bits and its exact powers of
// ten from a table, against its definition with every step on the stack,
// from `depth` values on the stack (the instance's own values): the same
// result, fault, end, value or fatal error, and the same data block (stack,
// scratch) but for the stack entries above the top.
inline std::string check_number_parser(Instance& in, const char* text, int depth = 0) {
    const auto parsing = [&](auto parse) {
        return [&, parse](Instance& block) {
            block.evaluation.stack_top = static_cast<std::int16_t>(depth - 1);
            const char* p = text;
            std::string gives = catching([&] {
                NumberFault fault = NumberFault::none;
                const bool parsed = parse(block, p, fault);
                return "parsed " + std::to_string(parsed) + " fault " + std::to_string(static_cast<int>(fault));
            });
            gives += " end " + std::to_string(p - text);
            const int top_index = block.evaluation.stack_top;
            if (top_index >= 0 && top_index < stack_capacity) gives += " top " + describe(top(block));
            clear_above_top(block);
            return gives;
        };
    };
    return compare_runs(in, parsing(parse_number_with_fault), parsing(reference::parse_number_with_fault));
}

inline std::string describe(const PlainLiteral& l) {
    return "length " + std::to_string(l.length) +
           (l.is_small_integer ? " integer " + std::to_string(l.integer) : " packed " + hex(l.packed));
}

// The scanner's plain literal against the number parser, the small-integer
// test and packing, as the scanner's general path takes a literal, on an
// empty stack and the text in the work buffer (its first 241 characters):
// where the plain literal reads the text, the same literal and the same data
// block (the scratch the power of ten leaves), but for the stack the number
// parser used; where it declines, nothing changed. `exercised` is set when it
// reads the text.
inline std::string check_plain_literal(Instance& in, const char* text, bool* exercised = nullptr) {
    char saved_buffer[work_buffer_size];
    std::memcpy(saved_buffer, in.work_buffer, sizeof saved_buffer);
    std::strncpy(in.work_buffer, text, work_buffer_size - 1);
    in.work_buffer[work_buffer_size - 1] = '\0';
    text = in.work_buffer;
    const std::int16_t saved_top = in.evaluation.stack_top;
    in.evaluation.stack_top = -1;
    bool read = false;
    const std::string difference = compare_runs(
        in,
        [&](Instance& block) {
            PlainLiteral literal{};
            read = read_plain_literal(block, text, literal);
            clear_above_top(block);
            return read ? describe(literal) : std::string("declined");
        },
        [&](Instance& block) {
            PlainLiteral literal{};
            std::string gives = "declined";
            if (read) gives = reference::read_plain_literal(block, text, literal) ? describe(literal) : "no number";
            clear_above_top(block);
            return gives;
        });
    in.evaluation.stack_top = saved_top;
    std::memcpy(in.work_buffer, saved_buffer, sizeof saved_buffer);
    if (exercised != nullptr) *exercised = read;
    return difference;
}

// The operator table's entries that can match the first character against
// the walk over the whole table.
inline std::string check_operator_match(const Instance& in, const char* at) {
    const OperatorMatch fast = match_operator(in, at);
    const OperatorMatch walk = reference::match_operator(in, at);
    if (fast.token != walk.token || fast.length != walk.length) {
        return "token " + std::to_string(fast.token) + " of length " + std::to_string(fast.length) +
               ", the walk finds " + std::to_string(walk.token) + " of length " + std::to_string(walk.length);
    }
    return {};
}

// The operator token of one character against the operator table's walk.
inline std::string check_operator_token(const Instance& in, const char* at) {
    const std::uint16_t token = single_character_token(in, at[0]);
    if (token == no_single_token) return {};
    const OperatorMatch match = reference::match_operator(in, at);
    if (match.length != 1 || match.token != token) {
        return "token " + std::to_string(token) + ", the table gives " + std::to_string(match.token) + " of length " +
               std::to_string(match.length);
    }
    return {};
}

// The function name found through the index against the walk over every
// slot.
inline std::string check_function_name(const Instance& in, const char* at) {
    const FunctionNameMatch fast = find_function_name(in, at);
    const FunctionNameMatch walk = reference::find_function_name(in, at);
    if (fast.slot != walk.slot || fast.length != walk.length) {
        return "slot " + std::to_string(fast.slot) + " of length " + std::to_string(fast.length) + ", the walk finds " +
               std::to_string(walk.slot) + " of length " + std::to_string(walk.length);
    }
    return {};
}

// The digits of a fixed-decimal text two at a time against one at a time.
inline std::string check_fixed_digits(std::uint64_t n, int places, char decimal) {
    char fast[32];
    char slow[32];
    const std::string a(fast, put_fixed_digits(fast, n, places, decimal));
    const std::string b(slow, reference::put_fixed_digits(slow, n, places, decimal));
    if (a != b) return "\"" + a + "\" against \"" + b + "\"";
    return {};
}

// find_character against memchr.
inline std::string check_find_character(const char* text, std::size_t n, char c) {
    if (find_character(text, n, c) != reference::find_character(text, n, c)) {
        return std::string("differs for '") + c + "'";
    }
    return {};
}

// The emitter's bytes written at once against one emit_byte a byte, at the
// write position `at`: the same fatal error or none, and the same data
// block.
inline std::string check_emit_bytes(Instance& in, std::uint16_t at, std::uint64_t bytes, int n) {
    const auto emitting = [&](auto emission) {
        return [&, emission](Instance& block) {
            block.compiler.write_position = at;
            return catching([&] {
                emission(block, bytes, n);
                return std::string();
            });
        };
    };
    std::string difference = compare_runs(in, emitting(emit_bytes), emitting(reference::emit_bytes));
    if (!difference.empty()) difference += " (" + std::to_string(n) + " bytes at " + std::to_string(at) + ")";
    return difference;
}

// The terminator search eight bytes at a time against memchr.
inline std::string check_terminator_search(const char* text, std::size_t n) {
    const bool fast = has_terminator(text, n);
    if (fast != reference::has_terminator(text, n)) {
        return std::string("the search ") + (fast ? "finds" : "misses") + " a terminator in " + std::to_string(n) +
               " bytes";
    }
    return {};
}

// The text sink's put_at_most against one put_character a character, from
// the same sink: the same data block.
inline std::string check_put_at_most(Instance& in, const char* text, std::uint16_t n) {
    return compare_runs(
        in,
        [&](Instance& block) {
            put_at_most(block, text, n);
            return std::string();
        },
        [&](Instance& block) {
            reference::put_at_most(block, text, n);
            return std::string();
        });
}

// The quotient of the divide instruction against the 128-bit division.
inline std::string check_quotient(std::uint64_t dividend, std::uint64_t divisor) {
    if (divisor == 0) return {};
    const std::uint64_t fast = soft::truncated_quotient(dividend, divisor);
    const std::uint64_t wide = reference::truncated_quotient(dividend, divisor);
    if (fast != wide) return hex(dividend) + " / " + hex(divisor) + ": " + hex(fast) + " against " + hex(wide);
    return {};
}

// The quotient by the divisor's reciprocal against the 128-bit division, for
// a divisor with its leading one and a dividend below it.
inline std::string check_reciprocal_quotient(std::uint64_t dividend, std::uint64_t divisor) {
    const std::uint64_t reciprocal = soft::reciprocal_of(divisor);
    const std::uint64_t fast = soft::quotient_by_reciprocal(dividend, divisor, reciprocal);
    const std::uint64_t wide = reference::quotient_by_reciprocal(dividend, divisor, reciprocal);
    if (fast != wide) return hex(dividend) + " / " + hex(divisor) + ": " + hex(fast) + " against " + hex(wide);
    return {};
}

inline std::string describe_operation(const StackValue& a, const char* operation, const StackValue& b,
                                      const StackValue& fast, const StackValue& words) {
    return describe(a) + operation + describe(b) + ": " + describe(fast) + " against " + describe(words);
}

// The inline addition against the addition word by word.
inline std::string check_add(StackValue a, StackValue b) {
    const StackValue fast = soft::add(a, b);
    const StackValue words = reference::add(a, b);
    if (!(fast == words)) return describe_operation(a, " + ", b, fast, words);
    return {};
}

// The inline multiplication against the partial products word by word.
inline std::string check_multiply(StackValue a, StackValue b) {
    const StackValue fast = soft::multiply(a, b);
    const StackValue words = reference::multiply(a, b);
    if (!(fast == words)) return describe_operation(a, " * ", b, fast, words);
    return {};
}

// The inline division against the long division digit by digit.
inline std::string check_divide(StackValue a, StackValue b) {
    const StackValue fast = soft::divide(a, b);
    const StackValue words = reference::divide(a, b);
    if (!(fast == words)) return describe_operation(a, " / ", b, fast, words);
    return {};
}

// Normalising by counting the leading zeros against one bit at a time.
inline std::string check_normalise(StackValue a) {
    const StackValue fast = soft::normalise_and_check(a);
    const StackValue bits = reference::normalise_and_check(a);
    if (!(fast == bits)) return describe(a) + ": " + describe(fast) + " against " + describe(bits);
    return {};
}

// The sum of a range's cells in registers against every cell stepped
// through the addition on the stack, on the sum `start` alone on the stack:
// the same sum and the same data block (count, scratch), but for the stack
// entries above the top.
inline std::string check_cell_sum(Instance& in, StackValue start, std::span<const std::uint64_t> cells) {
    const auto summing = [&](auto sum) {
        return [&, sum](Instance& block) {
            block.evaluation.stack_top = -1;
            push(block, start);
            sum(block, cells);
            clear_above_top(block);
            return "sum " + describe(top(block));
        };
    };
    std::string difference = compare_runs(in, summing(add_cells), summing(reference::add_cells));
    if (!difference.empty()) {
        difference += " (" + std::to_string(cells.size()) + " cells from " + describe(start) + ")";
    }
    return difference;
}

// Upper-casing eight bytes at a time against the page's table a byte at a
// time.
inline std::string check_upper_case(const char* text, std::uint16_t code_page) {
    std::string fast = text;
    std::string table = text;
    platform::upper_case_in_place(fast.data(), code_page);
    reference::upper_case_in_place(table.data(), code_page);
    if (fast != table) return "page " + std::to_string(code_page) + ": \"" + fast + "\" against \"" + table + "\"";
    return {};
}

// Upper-casing and copying in one pass against upper-casing, then copying:
// the same text, the same copy, and nothing written after the copy's
// terminator.
inline std::string check_upper_case_and_copy(const char* text, std::uint16_t code_page) {
    const std::size_t length = std::strlen(text);
    std::string fast = text;
    std::string table = text;
    std::string fast_copy(length + 16, '\x5A');
    std::string table_copy(length + 16, '\x5A');
    platform::upper_case_and_copy(fast.data(), length, fast_copy.data(), code_page);
    reference::upper_case_and_copy(table.data(), length, table_copy.data(), code_page);
    if (fast != table || fast_copy != table_copy) {
        return "page " + std::to_string(code_page) + ": \"" + fast + "\", copy \"" + fast_copy + "\" against \"" +
               table + "\", copy \"" + table_copy + "\"";
    }
    return {};
}

// The compiler with its arithmetic runs against every token through the
// scanner and the parser, on the text in the work buffer: the same result
// or fatal error, and the same data block (bytecode, operator stack with its
// positions, failure record, scratch).
inline std::string check_compilation(Instance& in) {
    const auto compiling = [](auto compilation) {
        return [compilation](Instance& block) {
            return catching([&] { return "result " + std::to_string(compilation(block, 0)); });
        };
    };
    return compare_runs(in, compiling([](Instance& block, std::uint16_t offset) { return compile(block, offset); }),
                        compiling(reference::compile));
}

// The interpreter against every code through the handler table, on the
// bytecode at `start` in the instance's bytecode buffer: the same fatal
// error or none, the same texts of the string values left on the stack and
// the same data block.
inline std::string check_evaluation(Instance& in, std::uint16_t start = 0) {
    const auto evaluating = [&](auto evaluation) {
        return [&, evaluation](Instance& block) {
            std::string gives = catching([&] {
                reset_stack(block);
                evaluation(block, block.bytecode + start, 0, 0);
                return std::string();
            });
            gives += " top " + std::to_string(block.evaluation.stack_top);
            for (int i = 0; i <= block.evaluation.stack_top && i < stack_capacity; ++i) {
                const StackValue& v = block.evaluation.stack[i];
                if (v.is_string()) gives += " \"" + std::string(string_text(block, v)) + "\"";
            }
            return gives;
        };
    };
    return compare_runs(in, evaluating(evaluate), evaluating(reference::evaluate));
}

}  // namespace kalven::differential

namespace kalven::differential {

// CE16CALCNOW's request against its steps one after the other, on a copy
// of `formula` as a caller hands it over: the same result code or fatal
// error, the same text left in the caller's buffer, the same bytes in the
// result buffer, and the same data block but for the stack entries above
// the top.
inline std::string check_request(Instance& in, const std::string& formula) {
    const auto requesting = [&](auto request) {
        return [&, request](Instance& block) {
            std::string text = formula;
            char result[KALVEN_RESULT_SIZE];
            std::memset(result, 0x5A, sizeof result);
            std::string gives = catching([&] { return "code " + std::to_string(request(block, text.data(), result)); });
            clear_above_top(block);
            return gives + ", text \"" + text + "\", result \"" + std::string(result, sizeof result) + "\"";
        };
    };
    return compare_runs(in, requesting(calculate), requesting(reference::calculate));
}

}  // namespace kalven::differential
