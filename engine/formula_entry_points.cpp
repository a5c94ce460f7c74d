// The formula entry points that leave the caller's text alone: the typed
// value, the compile diagnosis and the bytecode. Each works on the engine's
// own upper-cased copy of the text, in the common frame of engine/request.h.
#include <cstring>

#include "base/instance.h"
#include "engine/request.h"
#include "kalven/kalven.h"

namespace kalven {
namespace {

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
        return compile_diagnosed(in, copy, *out);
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
