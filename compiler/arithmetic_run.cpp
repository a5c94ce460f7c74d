#include "compiler/arithmetic_run.h"

#include <bit>
#include <cstring>

#include "base/bytecode.h"
#include "base/instance.h"
#include "compiler/compile_failure.h"
#include "compiler/emitter.h"
#include "compiler/function_name_index.h"
#include "compiler/function_table.h"
#include "compiler/operator_matcher.h"
#include "compiler/operator_stack.h"
#include "compiler/reduction.h"
#include "convert/plain_literal.h"

namespace kalven {
namespace {

constexpr bool is_digit(char c) { return c >= '0' && c <= '9'; }

// The longest code of a literal: a number constant.
constexpr int longest_literal_code = 1 + number_operand_size;

// The data block's compiler state with the count, the write position and the
// text position in registers; `store` writes them back. It is the operator
// stack of the parser's rules (reduction.h), which write back before they
// record a failure or raise an internal error. Every step is inlined into
// the one loop (nothing takes the run object's address), so the run object
// stays out of memory and its counts in registers past the bytecode's byte
// stores.
//
// The text, the bytecode and the stack are reached through the data block's
// address (its arrays lie at fixed offsets in it) rather than through
// pointers of their own, which would take registers the loop needs.
class Run {
public:
    explicit Run(Instance& in)
        : in_(in),
          count_(in.compiler.operator_count),
          write_(in.compiler.write_position),
          position_(in.compiler.text_position) {}

    Reduction store(Reduction end) {
        in_.compiler.operator_count = static_cast<std::uint16_t>(count_);
        in_.compiler.write_position = static_cast<std::uint16_t>(write_);
        in_.compiler.text_position = static_cast<std::uint16_t>(position_);
        return end;
    }

    [[gnu::always_inline]] Reduction run();

    // The operator stack of reduction.h.
    int count() const { return count_; }
    std::uint16_t& entry(int depth) { return in_.compiler.operator_stack[count_ - 1 - depth]; }
    void drop(int n) { count_ -= n; }
    void move_top_down(int depth, std::uint16_t top) {
        in_.compiler.operator_stack[count_ - 1 - depth] = top;
        in_.compiler.entry_positions[count_ - 1 - depth] = in_.compiler.entry_positions[count_ - 1];
    }
    [[gnu::always_inline]] void emit(std::uint8_t code) {
        if (write_ >= bytecode_buffer_size) [[unlikely]] {
            store(Reduction::failed);
            fail_bytecode_full(in_);
        }
        in_.bytecode[write_++] = code;
    }
    [[gnu::always_inline]] void fail(int depth, FailureReason reason) {
        store(Reduction::failed);
        record_failure(in_, in_.compiler.entry_positions[count_ - 1 - depth], reason);
    }

private:
    // A byte of code where read_literal or read_function_name has made sure
    // of the room.
    void write_code(std::uint8_t code) { in_.bytecode[write_++] = code; }

    // push_entry at the token that begins at the text position.
    void push(std::uint16_t e) {
        in_.compiler.token_start = static_cast<std::uint16_t>(position_);
        in_.compiler.entry_positions[count_] = static_cast<std::uint16_t>(position_);
        in_.compiler.operator_stack[count_++] = e;
    }

    enum class Name : std::uint8_t { operand, call, elsewhere };

    [[gnu::always_inline]] bool read_literal(const LiteralSettings& settings);
    [[gnu::always_inline]] Name read_function_name();

    Instance& in_;
    int count_;
    int write_;
    int position_;
};

// A plain literal, as the scanner reads it: its value entry, its code.
// False, with nothing done, for any other literal, or where the operator
// stack or the bytecode buffer might not take it.
inline bool Run::read_literal(const LiteralSettings& settings) {
    if (count_ >= operator_stack_capacity || write_ + longest_literal_code > bytecode_buffer_size) return false;
    PlainLiteral literal;
    if (!read_plain_literal(in_, in_.work_buffer + position_, literal, settings)) return false;
    push(entry::value);
    position_ += literal.length;
    if (literal.is_small_integer) {
        const auto word = static_cast<std::uint16_t>(literal.integer);
        write_code(opcode::integer_constant);
        write_code(static_cast<std::uint8_t>(word));
        write_code(static_cast<std::uint8_t>(word >> 8));
    } else {
        write_code(opcode::number_constant);
        if constexpr (std::endian::native == std::endian::little) {
            std::memcpy(in_.bytecode + write_, &literal.packed, number_operand_size);
            write_ += number_operand_size;
        } else {
            for (int i = 0; i < number_operand_size; ++i)
                write_code(static_cast<std::uint8_t>(literal.packed >> (8 * i)));
        }
    }
    return true;
}

// A function name, as the scanner reads it: a function without arguments
// is an operand, its code written; any other a call entry, its "(" left to
// be read next. Nothing done for "@TODAY", a name that is none, or where
// the operator stack or the bytecode buffer might not take it.
inline Run::Name Run::read_function_name() {
    if (count_ >= operator_stack_capacity || write_ >= bytecode_buffer_size) return Name::elsewhere;
    const FunctionNameMatch match = find_function_name(in_, in_.work_buffer + position_);
    if (match.slot < 0) return Name::elsewhere;
    const char* slot = in_.compiler.function_names[match.slot];
    const auto code = static_cast<std::uint8_t>(opcode::first_function + match.slot);
    const auto length = static_cast<int>(slot[match.length - 1] == '(' ? match.length - 1 : match.length);
    Name name = Name::operand;
    if (expected_arguments(code) == 0) {
        write_code(code);
        push(entry::value);
    } else {
        push(function_call_entry(code, 0));
        name = Name::call;
    }
    position_ += length;
    return name;
}

// The scanner's order: a literal (the quotation mark is tested before the
// decimal character), a string, a name, the end, an operator token. After
// an operand the scanner reads on; after any other token the parser
// reduces.
inline Reduction Run::run() {
    const LiteralSettings settings = literal_settings(in_);
    const char decimal = settings.decimal;
    for (;;) {
        const char c = in_.work_buffer[position_];
        if (is_digit(c) || (c == decimal && c != '"' && c != '\0')) {
            if (!read_literal(settings)) return store(Reduction::scan_on);
            continue;
        }
        if (c == '"' || count_ >= operator_stack_capacity) return store(Reduction::scan_on);
        std::uint16_t token;
        if (c == '@') {
            const Name name = read_function_name();
            if (name == Name::elsewhere) return store(Reduction::scan_on);
            if (name == Name::operand) continue;
            token = entry(0);
        } else if (c == '\0') {
            token = entry::end;
            push(token);
        } else if (token = single_character_token(in_, c); token != no_single_token) {
            push(token);
            ++position_;
        } else {
            const OperatorMatch match = match_operator(in_, in_.work_buffer + position_);
            if (match.length == 0) return store(Reduction::scan_on);  // a reference
            token = match.token;
            push(token);
            position_ += match.length;
        }
        // The parser's reductions, compiled for each kind of token apart.
        Reduction reduction;
        if (is_operator(token)) {
            reduction = reduction::reduce(*this, token);
        } else if (token == entry::open) {
            reduction = reduction::reduce(*this, entry::open);
        } else if (token == entry::close) {
            reduction = reduction::reduce(*this, entry::close);
        } else if (token == entry::separator) {
            reduction = reduction::reduce(*this, entry::separator);
        } else {
            reduction = reduction::reduce(*this, token);  // the end, a call
        }
        if (reduction != Reduction::scan_on) return store(reduction);
    }
}

}  // namespace

Reduction run_arithmetic(Instance& in) { return Run(in).run(); }

}  // namespace kalven
