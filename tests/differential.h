// The engine's fast paths against the definitions they stand in for, one
// check per fast path: each runs both on the same input and returns what
// differs, or an empty text when nothing does. The differential tests run
// them over many generated inputs, the fuzz target fuzz_fast_paths over
// whatever the fuzzer finds.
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

// The number parser, its digits gathered in 64 bits and its exact powers of
// ten from a table, against its definition with every step on the stack,
// from `depth` values on the stack (the instance's own values): the same
// result, fault and end or the same fatal error, and the same data block
// byte for byte (value, stack, scratch), but for the stack entries above the
// top. `in` is left as it was.
inline std::string check_number_parser(Instance& in, const char* text, int depth = 0) {
    struct Outcome {
        bool parsed = false;
        NumberFault fault = NumberFault::none;
        long end = 0;
        std::uint16_t error = 0;
    };
    auto run = [&](auto parse) {
        Outcome o;
        const char* p = text;
        try {
            o.parsed = parse(in, p, o.fault);
        } catch (const FatalError& e) {
            o.error = e.number;
        }
        o.end = p - text;
        clear_above_top(in);
        return o;
    };
    static Instance before;  // too large for the stack of a fuzz run
    static Instance fast;
    const std::int16_t saved_top = in.evaluation.stack_top;
    in.evaluation.stack_top = static_cast<std::int16_t>(depth - 1);
    before = in;
    const Outcome fast_outcome = run(parse_number_with_fault);
    fast = in;
    in = before;
    const Outcome reference = run(reference::parse_number_with_fault);
    std::string difference;
    if (fast_outcome.error != reference.error) {
        difference = "error " + std::to_string(fast_outcome.error) + " against " + std::to_string(reference.error);
    } else if (fast_outcome.parsed != reference.parsed || fast_outcome.fault != reference.fault) {
        difference = "result " + std::to_string(fast_outcome.parsed) + "/" +
                     std::to_string(static_cast<int>(fast_outcome.fault)) + " against " +
                     std::to_string(reference.parsed) + "/" + std::to_string(static_cast<int>(reference.fault));
    } else if (fast_outcome.end != reference.end) {
        difference = "end " + std::to_string(fast_outcome.end) + " against " + std::to_string(reference.end);
    } else {
        difference = compare_data_blocks(fast, in);
        if (!difference.empty() && fast.evaluation.stack_top >= 0) {
            difference += " (top " + describe(top(fast)) + " against " + describe(top(in)) + ")";
        }
    }
    in = before;
    in.evaluation.stack_top = saved_top;
    return difference;
}

// The scanner's plain literal against the number parser, the small-integer
// test and packing, as the scanner's general path takes a literal. `in` is
// left as it was.
inline std::string check_plain_literal(Instance& in, const char* text) {
    const std::uint64_t scratch = in.numeric.elementary;
    PlainLiteral literal{};
    if (!read_plain_literal(in, text, literal)) {
        if (in.numeric.elementary != scratch) return "declined, but the scratch changed";
        return {};
    }
    const std::uint64_t fast_scratch = in.numeric.elementary;
    in.numeric.elementary = scratch;
    const std::int16_t saved_top = in.evaluation.stack_top;
    in.evaluation.stack_top = -1;
    const char* end = text;
    NumberFault fault = NumberFault::none;
    std::string difference;
    if (!parse_number_with_fault(in, end, fault)) {
        difference = "read, but the number parser fails";
    } else if (end - text != literal.length) {
        difference =
            "length " + std::to_string(literal.length) + ", the number parser reads " + std::to_string(end - text);
    } else {
        std::int16_t small = 0;
        const bool is_small = take_small_integer(in, small);
        if (is_small != literal.is_small_integer) {
            difference = std::string("small integer ") + (literal.is_small_integer ? "yes" : "no") +
                         ", the number parser's value " + (is_small ? "is one" : "is none");
        } else if (is_small && small != literal.integer) {
            difference = "integer " + std::to_string(literal.integer) + " against " + std::to_string(small);
        } else if (!is_small) {
            const std::uint64_t packed = pop_packed(in);
            if (packed != literal.packed) difference = "packed " + hex(literal.packed) + " against " + hex(packed);
        }
        if (difference.empty() && in.numeric.elementary != fast_scratch) {
            difference = "scratch " + hex(fast_scratch) + " against " + hex(in.numeric.elementary);
        }
    }
    in.numeric.elementary = scratch;
    in.evaluation.stack_top = saved_top;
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
    if (find_character(text, n, c) != std::memchr(text, c, n)) return std::string("differs for '") + c + "'";
    return {};
}

// The emitter's bytes written at once against one emit_byte a byte, at the
// write position `at`: the same fatal error or none, and the same data block,
// byte for byte. `in` is left as it was.
inline std::string check_emit_bytes(Instance& in, std::uint16_t at, std::uint64_t bytes, int n) {
    auto run = [&](auto emission) {
        std::uint16_t error = 0;
        in.compiler.write_position = at;
        try {
            emission(in, bytes, n);
        } catch (const FatalError& e) {
            error = e.number;
        }
        return error;
    };
    static Instance before;  // too large for the stack of a fuzz run
    static Instance fast;
    before = in;
    const std::uint16_t fast_error = run(emit_bytes);
    fast = in;
    in = before;
    const std::uint16_t reference = run(reference::emit_bytes);
    std::string difference;
    if (fast_error != reference) {
        difference = "error " + std::to_string(fast_error) + " against " + std::to_string(reference);
    } else {
        difference = compare_data_blocks(fast, in);
    }
    if (!difference.empty()) {
        difference += " (" + std::to_string(n) + " bytes at " + std::to_string(at) + ")";
    }
    in = before;
    return difference;
}

// The terminator search eight bytes at a time against memchr.
inline std::string check_terminator_search(const char* text, std::size_t n) {
    const bool fast = has_terminator(text, n);
    if (fast != (std::memchr(text, '\0', n) != nullptr)) {
        return std::string("the search ") + (fast ? "finds" : "misses") + " a terminator in " + std::to_string(n) +
               " bytes";
    }
    return {};
}

// The text sink's put_at_most against its definition, one put_character a
// character, from the same sink.
inline std::string check_put_at_most(Instance& in, const char* text, std::uint16_t n) {
    static Instance fast;
    static Instance before;
    before = in;
    put_at_most(in, text, n);
    fast = in;
    in = before;
    reference::put_at_most(in, text, n);
    return compare_data_blocks(fast, in);
}

// The quotient of the divide instruction against the 128-bit division.
inline std::string check_quotient(std::uint64_t dividend, std::uint64_t divisor) {
    if (divisor == 0) return {};
    const std::uint64_t fast = soft::truncated_quotient(dividend, divisor);
    const std::uint64_t wide = reference::truncated_quotient(dividend, divisor);
    if (fast != wide) return hex(dividend) + " / " + hex(divisor) + ": " + hex(fast) + " against " + hex(wide);
    return {};
}

// A number as the stack holds it, from any bits: the kind from bit 15 of
// `sign_and_exponent`, the exponent from its low 11 bits (at most the
// largest), and the mantissa with its leading one, or with its top word clear
// at exponent 0 (as a subnormal double unpacks); zero for a zero mantissa.
inline StackValue number_from_bits(std::uint64_t mantissa, std::uint16_t sign_and_exponent) {
    if (mantissa == 0) return constants::zero;
    auto exponent = static_cast<std::uint16_t>(sign_and_exponent & 0x7FF);
    if (exponent > exponent_largest) exponent = exponent_largest;
    const std::uint8_t kind = (sign_and_exponent & 0x8000) ? kind_negative : kind_positive;
    mantissa = exponent == 0 ? mantissa & 0x0000'FFFF'FFFF'FFFFULL : mantissa | mantissa_leading_one;
    return StackValue{kind, exponent, mantissa};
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

// A cell's packed value as a range's memory holds it, from any bits, in one
// of four shapes: the bits as they come; a positive number within eight
// binades of 1 (long runs of additions in registers, with carries); a
// positive number near the largest (the sum overflows); a number near the
// smallest, subnormal ones among them. Then, as the cell reader gives them:
// a double that is not finite is NA, ERR or a string, and -0.0 is 0.
inline std::uint64_t cell_from_bits(std::uint64_t bits, unsigned shape) {
    constexpr std::uint64_t exponent_mask = 0x7FF0'0000'0000'0000ULL;
    const std::uint64_t binade = (bits >> 52) & 7;
    switch (shape % 4) {
        case 1:
            bits = (bits & packed_fraction_mask) | ((exponent_bias + binade) << 52);
            break;
        case 2:
            bits = (bits & packed_fraction_mask) | ((exponent_largest - 4 + (binade & 3)) << 52);
            break;
        case 3:
            bits = (bits & (packed_sign_bit | packed_fraction_mask)) | ((binade & 3) << 52);
            break;
        default:
            break;
    }
    if ((bits & exponent_mask) == exponent_mask) {
        constexpr std::uint64_t na = 0xFFF0'0000'0000'0000ULL;
        constexpr std::uint64_t err = 0x7FF0'0000'0000'0000ULL;
        constexpr std::uint64_t string = 0x7FF0'0001'0000'0000ULL;  // a string of no text
        static_assert(unpack(na).is_na() && unpack(err).is_err() && unpack(string).is_string());
        const std::uint64_t specials[] = {na, err, string};
        return specials[(bits & 0xFF) % 3];
    }
    return (bits & ~packed_sign_bit) == 0 ? 0 : bits;
}

// The sum of a range's cells in registers (add_cells) against every cell
// stepped through the addition on the stack (add_cells_one_by_one), on the
// sum `start` alone on the stack: the same data block, byte for byte (sum,
// count, scratch), but for the stack entries above the top. `in` is left as
// it was.
inline std::string check_cell_sum(Instance& in, StackValue start, std::span<const std::uint64_t> cells) {
    static Instance before;  // too large for the stack of a fuzz run
    static Instance fast;
    before = in;
    in.evaluation.stack_top = -1;
    push(in, start);
    add_cells(in, cells);
    clear_above_top(in);
    fast = in;
    in = before;
    in.evaluation.stack_top = -1;
    push(in, start);
    reference::add_cells(in, cells);
    clear_above_top(in);
    std::string difference = compare_data_blocks(fast, in);
    if (!difference.empty()) {
        difference += " (sum " + describe(top(fast)) + " against " + describe(top(in)) + " of " +
                      std::to_string(cells.size()) + " cells from " + describe(start) + ")";
    }
    in = before;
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

// The compiler with its arithmetic runs against the token-by-token loop, on
// the text in the work buffer: the same result or fatal error, and the same
// data block afterwards, byte for byte (bytecode, operator stack with its
// positions, failure record, scratch). `in` is left as the definition
// leaves it.
inline std::string check_compilation(Instance& in) {
    auto run = [&](auto compilation, std::uint32_t& result) {
        try {
            result = compilation(in, 0);
        } catch (const FatalError& e) {
            result = 0x10000u + e.number;
        }
    };
    static Instance before;
    static Instance fast;
    before = in;
    std::uint32_t fast_result = 0;
    run([](Instance& i, std::uint16_t offset) { return compile(i, offset); }, fast_result);
    fast = in;
    in = before;
    std::uint32_t reference = 0;
    run(reference::compile, reference);
    if (fast_result != reference) {
        return "result " + std::to_string(fast_result) + " against " + std::to_string(reference);
    }
    return compare_data_blocks(fast, in);
}

// The interpreter against its definition, every code through the handler
// table, on the bytecode at `start` in the instance's bytecode buffer: the
// same fatal error or none, and afterwards the same data block, byte for
// byte, and the same texts of the string values left on the stack. `in` is
// left as the definition leaves it.
inline std::string check_evaluation(Instance& in, std::uint16_t start = 0) {
    struct Outcome {
        std::uint16_t error = 0;
        std::string texts;
    };
    auto run = [&](auto evaluation) {
        Outcome o;
        try {
            reset_stack(in);
            evaluation(in, in.bytecode + start, 0, 0);
        } catch (const FatalError& e) {
            o.error = e.number;
        }
        for (int i = 0; i <= in.evaluation.stack_top && i < stack_capacity; ++i) {
            const StackValue& v = in.evaluation.stack[i];
            if (v.is_string()) o.texts += std::string(string_text(in, v)) + '\n';
        }
        return o;
    };
    static Instance before;  // too large for the stack of a fuzz run
    static Instance fast;
    before = in;
    const Outcome fast_outcome = run(evaluate);
    fast = in;
    in = before;
    const Outcome reference = run(reference::evaluate);
    if (fast_outcome.error != reference.error) {
        return "error " + std::to_string(fast_outcome.error) + " against " + std::to_string(reference.error);
    }
    if (fast_outcome.texts != reference.texts) return "string texts differ";
    if (std::memcmp(&fast, &in, sizeof in) != 0) {
        const auto* a = reinterpret_cast<const unsigned char*>(&fast);
        const auto* b = reinterpret_cast<const unsigned char*>(&in);
        std::size_t at = 0;
        while (a[at] == b[at]) ++at;
        return "data blocks differ from byte " + std::to_string(at) + " (stack top " +
               std::to_string(fast.evaluation.stack_top) + " against " + std::to_string(in.evaluation.stack_top) + ")";
    }
    return {};
}

}  // namespace kalven::differential
