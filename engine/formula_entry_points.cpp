// The formula entry points that leave the caller's text alone: the typed
// value, the compile diagnosis and the bytecode. Each works on the engine's
// own upper-cased copy of the text, in the common frame of engine/request.h.
#include <bit>
#include <cstring>

#include "base/instance.h"
#include "compiler/compile_failure.h"
#include "engine/request.h"
#include "evaluator/stack.h"
#include "kalven/kalven.h"

namespace kalven {
namespace {

// The kind and number of the value an evaluation left on top of the stack,
// as format_value will see it.
void describe_top(const Instance& in, kalven_value& value) {
    value.number = 0;
    if (stack_depth(in) == 0) {
        value.kind = KALVEN_ERR;  // formatted as ERR
        return;
    }
    const StackValue& v = top(in);
    if (v.is_string()) {
        value.kind = KALVEN_STRING;
    } else if (v.is_na()) {
        value.kind = KALVEN_NA;
    } else if (v.is_err()) {
        value.kind = KALVEN_ERR;
    } else {
        value.kind = KALVEN_NUMBER;
        // The rounding of a stored value: nearest, ties away from zero.
        value.number = std::bit_cast<double>(pack(v));
    }
}

std::uint16_t evaluate_copy(Instance& in, const FormulaCopy& copy, kalven_value& out) {
    if (const std::uint16_t code = compile_request(in, copy.text); code != result_success) return code;
    evaluate_request(in);
    kalven_value value;
    describe_top(in, value);
    write_result_text(in, value.text);
    out = value;
    return result_success;
}

}  // namespace
}  // namespace kalven

using namespace kalven;

extern "C" {

KALVEN_API uint16_t kalven_evaluate(uint16_t handle, const char* formula, kalven_value* out) {
    return run_on_instance(handle, [formula, out](Instance& in) -> std::uint16_t {
        if (formula == nullptr || out == nullptr) return result_not_a_formula;
        const FormulaCopy copy(in, formula);
        return evaluate_copy(in, copy, *out);
    });
}

KALVEN_API uint16_t kalven_diagnose(uint16_t handle, const char* formula, kalven_diagnosis* out) {
    return run_on_instance(handle, [formula, out](Instance& in) -> std::uint16_t {
        if (formula == nullptr || out == nullptr) return result_not_a_formula;
        const FormulaCopy copy(in, formula);
        const std::uint16_t code = run_in_frame([&in, &copy] { return compile_request(in, copy.text); });
        const CompilerState& compiler = in.compiler;
        if (code == result_success) {
            *out = kalven_diagnosis{0, ""};
        } else if (code == result_not_a_formula) {
            *out = kalven_diagnosis{offset_in_text(copy.text, compiler.failure.position),
                                    failure_text(compiler.failure.reason)};
        } else {
            *out = kalven_diagnosis{offset_in_text(copy.text, compiler.token_start), kalven_result_text(code)};
        }
        return code;
    });
}

KALVEN_API uint16_t kalven_bytecode(uint16_t handle, const char* formula, uint8_t* bytes, size_t size, size_t* length) {
    return run_on_instance(handle, [formula, bytes, size, length](Instance& in) -> std::uint16_t {
        if (formula == nullptr || length == nullptr || (bytes == nullptr && size != 0)) return result_not_a_formula;
        const FormulaCopy copy(in, formula);
        if (const std::uint16_t code = compile_request(in, copy.text); code != result_success) return code;
        const std::size_t written = in.compiler.write_position;
        if (written <= size) std::memcpy(bytes, in.bytecode, written);
        *length = written;
        return result_success;
    });
}

}  // extern "C"
