#include "compiler/arithmetic_run.h"

#include "base/bytecode.h"
#include "base/instance.h"
#include "compiler/function_name_index.h"
#include "compiler/function_table.h"
#include "compiler/operator_matcher.h"
#include "compiler/operator_stack.h"
#include "compiler/precedence_table.h"
#include "convert/plain_literal.h"

namespace kalven {
namespace {

constexpr bool is_digit(char c) { return c >= '0' && c <= '9'; }

// The longest code of a literal: a number constant.
constexpr int longest_literal_code = 1 + number_operand_size;

// The data block's compiler state with the count, the write position and the
// text position in registers; `store` writes them back. Every step is
// inlined into the one loop, so the run object stays out of memory and its
// counts in registers past the bytecode's byte stores.
class Run {
public:
    explicit Run(Instance& in)
        : in_(in),
          text_(in.work_buffer),
          entries_(in.compiler.operator_stack),
          positions_(in.compiler.entry_positions),
          count_(in.compiler.operator_count),
          write_(in.compiler.write_position),
          position_(in.compiler.text_position) {}

    RunEnd store(RunEnd end) {
        in_.compiler.operator_count = static_cast<std::uint16_t>(count_);
        in_.compiler.write_position = static_cast<std::uint16_t>(write_);
        in_.compiler.text_position = static_cast<std::uint16_t>(position_);
        return end;
    }

    [[gnu::always_inline]] RunEnd run();

private:
    // entry(0) is the top.
    std::uint16_t& entry(int depth) { return entries_[count_ - 1 - depth]; }

    // push_entry at the token that begins at the text position.
    void push(std::uint16_t e) {
        in_.compiler.token_start = static_cast<std::uint16_t>(position_);
        positions_[count_] = static_cast<std::uint16_t>(position_);
        entries_[count_++] = e;
    }

    void emit(std::uint8_t code) { in_.bytecode[write_++] = code; }

    enum class Step : std::uint8_t { scan_on, reduce_elsewhere };

    [[gnu::always_inline]] bool read_literal();
    [[gnu::always_inline]] bool read_function_name();
    [[gnu::always_inline]] bool reduce_infix_operator(std::uint16_t incoming);
    [[gnu::always_inline]] Step reduce_after_operator();
    [[gnu::always_inline]] Step reduce_after_separator();
    [[gnu::always_inline]] Step reduce_after_close();

    Instance& in_;
    const char* const text_;
    std::uint16_t* const entries_;
    std::uint16_t* const positions_;
    int count_;
    int write_;
    int position_;
};

// A plain literal, as the scanner reads it: its value entry, its code.
// False, with nothing done, for any other literal, or where the operator
// stack or the bytecode buffer might not take it.
inline bool Run::read_literal() {
    if (count_ >= operator_stack_capacity || write_ + longest_literal_code > bytecode_buffer_size) return false;
    PlainLiteral literal;
    if (!read_plain_literal(in_, text_ + position_, literal)) return false;
    push(entry::value);
    position_ += literal.length;
    if (literal.is_small_integer) {
        const auto word = static_cast<std::uint16_t>(literal.integer);
        emit(opcode::integer_constant);
        emit(static_cast<std::uint8_t>(word));
        emit(static_cast<std::uint8_t>(word >> 8));
    } else {
        emit(opcode::number_constant);
        for (int i = 0; i < number_operand_size; ++i) emit(static_cast<std::uint8_t>(literal.packed >> (8 * i)));
    }
    return true;
}

// A function name, as the scanner reads it: a function without arguments
// is an operand, its code written; any other a call entry, its "(" left to
// be read next. Behind no operand the parser reduces nothing after a call
// entry (R4 finds no value below it). False, with nothing done, for
// "@TODAY", a name that is none, or where the operator stack or the
// bytecode buffer might not take it.
inline bool Run::read_function_name() {
    if (count_ >= operator_stack_capacity || write_ >= bytecode_buffer_size) return false;
    const FunctionNameMatch match = find_function_name(in_, text_ + position_);
    if (match.slot < 0) return false;
    const char* slot = in_.compiler.function_names[match.slot];
    const auto code = static_cast<std::uint8_t>(opcode::first_function + match.slot);
    const auto length = static_cast<int>(slot[match.length - 1] == '(' ? match.length - 1 : match.length);
    if (expected_arguments(code) == 0) {
        emit(code);
        push(entry::value);
    } else {
        push(function_call_entry(code, 0));
    }
    position_ += length;
    return true;
}

// R4 once, for an operator in its infix use before a value, as the
// parser's reduce_operator makes it when the incoming entry does not make
// it wait; false, with nothing done, for any other use of R4.
inline bool Run::reduce_infix_operator(std::uint16_t incoming) {
    const OperatorUses& uses = precedence_table[entry(2)];
    if (entry(3) != entry::value || uses.infix_precedence == no_use || write_ >= bytecode_buffer_size) return false;
    emit(uses.infix_opcode);
    entry(3) = entry::value;
    entry(2) = incoming;
    positions_[count_ - 3] = positions_[count_ - 1];
    count_ -= 2;
    return true;
}

// The parser's reduction after an operator pushed behind an operand: R1 to
// R3 need an end, a separator or ")" on top, so R4 alone applies, for as
// long as an operator in its infix use stands before a value and binds at
// least as tightly as the one pushed. Any other use of R4 (a prefix
// operator, a range, an operator without an infix use) is the parser's.
inline Run::Step Run::reduce_after_operator() {
    const std::uint16_t incoming = entry(0);
    while (count_ >= 4 && entry(1) == entry::value && is_operator(entry(2))) {
        const OperatorUses& uses = precedence_table[entry(2)];
        if (entry(3) != entry::value || uses.infix_precedence == no_use) return Step::reduce_elsewhere;
        if (uses.infix_precedence < precedence_table[incoming].infix_precedence) break;  // waits
        if (!reduce_infix_operator(incoming)) return Step::reduce_elsewhere;
    }
    return Step::scan_on;
}

// The parser's reduction after a separator pushed behind an operand: R4 for
// every infix operator before it (a separator is no operator, so none
// waits), then R2, one more argument of the call before "(". Everything
// else is the parser's.
inline Run::Step Run::reduce_after_separator() {
    for (;;) {
        if (count_ < 4) return Step::reduce_elsewhere;
        if (entry(2) == entry::open && is_operand(entry(1))) {
            std::uint16_t& call = entry(3);
            if (!is_function_call(call) || (entry(1) == entry::range && !accepts_ranges(entry_code(call))) ||
                complete_arguments(call) >= 0xFE) {
                return Step::reduce_elsewhere;
            }
            call = static_cast<std::uint16_t>(call + 0x100);
            count_ -= 2;
            return Step::scan_on;
        }
        if (entry(1) != entry::value || !is_operator(entry(2)) || !reduce_infix_operator(entry::separator)) {
            return Step::reduce_elsewhere;
        }
    }
}

// The parser's reduction after ")" pushed behind an operand: R4 for every
// infix operator before it (")" is no operator, so none waits), then R3:
// "(" groups, or closes a call whose arguments are allowed and as many as
// it takes. Everything else is the parser's.
inline Run::Step Run::reduce_after_close() {
    for (;;) {
        if (count_ < 4) return Step::reduce_elsewhere;
        if (entry(2) == entry::open && is_operand(entry(1))) {
            const std::uint16_t before = entry(3);
            const std::uint8_t code = entry_code(before);
            if (is_operand(code) || write_ + 2 > bytecode_buffer_size) return Step::reduce_elsewhere;
            if (code < opcode::first_function) {
                entry(2) = entry(1);
                count_ -= 2;
                emit(opcode::parenthesis_marker);
                return Step::scan_on;
            }
            if (entry(1) == entry::range && !accepts_ranges(code)) return Step::reduce_elsewhere;
            const int arguments = complete_arguments(before) + 1;
            const std::uint8_t expected = expected_arguments(code);
            if (expected != any_arguments && arguments != expected) return Step::reduce_elsewhere;
            emit(code);
            if (expected == any_arguments) emit(static_cast<std::uint8_t>(arguments));
            entry(3) = entry::value;
            count_ -= 3;
            return Step::scan_on;
        }
        if (entry(1) != entry::value || !is_operator(entry(2)) || !reduce_infix_operator(entry::close)) {
            return Step::reduce_elsewhere;
        }
    }
}

inline RunEnd Run::run() {
    const char decimal = in_.national.decimal;
    for (;;) {
        const char c = text_[position_];
        if (!is_operand(entry(0))) {
            // An operand is due: a literal, "(" or a prefix sign. The
            // scanner tests the quotation mark before the decimal character.
            if (is_digit(c) || (c == decimal && c != '"' && c != '\0')) {
                if (!read_literal()) return store(RunEnd::scan);
                continue;
            }
            if (c == '@') {
                if (!read_function_name()) return store(RunEnd::scan);
                continue;
            }
            if (c != '(' && c != '+' && c != '-') return store(RunEnd::scan);
            const std::uint16_t token = single_character_token(in_, c);
            if (token != entry::open && token != 0 && token != 1) return store(RunEnd::scan);
            if (count_ >= operator_stack_capacity) return store(RunEnd::scan);
            // Behind no operand, R4 finds no value below the token: the
            // parser reduces nothing.
            push(token);
            ++position_;
            continue;
        }
        // Behind an operand: an operator, ")" or a separator. What the
        // scanner takes for an operand (a digit, the quotation mark, "@",
        // the decimal character) and the end are the scanner's.
        std::uint16_t token = single_character_token(in_, c);
        if (token > 4 || c == decimal) {
            if (is_digit(c) || c == '"' || c == '@' || c == decimal || c == '\0') return store(RunEnd::scan);
            if (token == no_single_token) {
                if (c != in_.national.list_separator) return store(RunEnd::scan);
                const OperatorMatch match = match_operator(in_, text_ + position_);
                if (match.length != 1) return store(RunEnd::scan);
                token = match.token;
            }
            if (token != entry::close && token != entry::separator) return store(RunEnd::scan);
        }
        if (count_ >= operator_stack_capacity) return store(RunEnd::scan);
        push(token);
        ++position_;
        const Step step = token == entry::close       ? reduce_after_close()
                          : token == entry::separator ? reduce_after_separator()
                                                      : reduce_after_operator();
        if (step == Step::reduce_elsewhere) return store(RunEnd::reduce);
    }
}

}  // namespace

RunEnd run_arithmetic(Instance& in) { return Run(in).run(); }

}  // namespace kalven
