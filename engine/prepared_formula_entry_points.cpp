// The entry points that make, describe and free prepared formulas.
#include <cstring>

#include "base/bytecode.h"
#include "base/instance.h"
#include "engine/prepared_formula.h"
#include "engine/request.h"
#include "kalven/kalven.h"

namespace kalven {
namespace {

// The instance's current cell for the time of one compilation: relative
// references become distances from it.
class CompileCell {
public:
    // The old cell is copied in the initialiser list, before the body overwrites it.
    CompileCell(Instance& in, std::uint16_t column, std::uint16_t row) : in_(in), saved_(in.current_cell) {
        in.current_cell = ReferenceCell{column, row};
    }
    // Runs on every way out of the scope, so a failed compilation also leaves the instance at its
    // own cell.
    ~CompileCell() { in_.current_cell = saved_; }
    CompileCell(const CompileCell&) = delete;
    CompileCell& operator=(const CompileCell&) = delete;

private:
    Instance& in_;
    ReferenceCell saved_;
};

// A compile cell's column 0..255 and row 1..8192.
bool is_cell(std::uint16_t column, std::uint16_t row) {
    // Row 0 has to be refused here because compile_at subtracts 1 from the row: 0 would wrap to
    // 65535.
    return column <= last_column && row >= 1 && row <= last_row + 1;
}

// Expects arguments that is_cell has accepted. Sets `out` only once the text has compiled; on a
// compile failure `why` holds the reason.
std::uint16_t compile_at(Instance& in, const char* text, std::uint16_t column, std::uint16_t row, kalven_formula*& out,
                         kalven_diagnosis& why) {
    const auto row_from_0 = static_cast<std::uint16_t>(row - 1);
    const FormulaCopy copy(in, text);
    std::uint16_t code;
    {
        // The block ends the cell's borrowing right after the compilation; make_formula is handed
        // the column and row itself.
        const CompileCell cell(in, column, row_from_0);
        code = compile_diagnosed(in, copy, why);
    }
    if (code != result_success) return code;
    // The bytecode lies in the instance's buffer, which the next compilation reuses, so
    // make_formula copies it into the formula.
    out = make_formula(in.bytecode, in.compiler.write_position, column, row_from_0);
    return out != nullptr ? result_success : error::unexpected_exception;
}

}  // namespace
}  // namespace kalven

using namespace kalven;

extern "C" {

KALVEN_API uint16_t kalven_compile_at(uint16_t handle, const char* text, uint16_t column, uint16_t row,
                                      kalven_formula** out, kalven_diagnosis* why) {
    // Cleared before the instance is entered, so the caller finds null even when the handle names
    // no instance.
    if (out != nullptr) *out = nullptr;
    return run_on_instance(handle, [=](Instance& in) -> std::uint16_t {
        if (out == nullptr) return result_not_a_formula;
        // Stands when the text is null or the cell out of range, as compile_at is then not called
        // to replace it.
        kalven_diagnosis diagnosis{0, kalven_result_text(result_not_a_formula)};
        std::uint16_t code = result_not_a_formula;
        if (text != nullptr && is_cell(column, row)) code = compile_at(in, text, column, row, *out, diagnosis);
        if (why != nullptr) *why = diagnosis;
        return code;
    });
}

KALVEN_API uint16_t kalven_compile(uint16_t handle, const char* text, kalven_formula** out, kalven_diagnosis* why) {
    // Column 0, row 1 is the sheet's first cell, kept in the formula as (0, 0).
    return kalven_compile_at(handle, text, 0, 1, out, why);
}

KALVEN_API void kalven_formula_free(kalven_formula* formula) {
    if (usable_formula(formula) == nullptr) return;
    formula->tag = 0;
    delete formula;
}

// Returns the full count whatever `size` is, so a caller can ask with a null `out` first. With 3
// references and size 2, two are written and 3 is returned.
KALVEN_API size_t kalven_formula_references(const kalven_formula* formula, kalven_reference* out, size_t size) {
    const kalven_formula* f = usable_formula(formula);
    if (f == nullptr) return 0;
    const std::size_t count = f->references.size();
    if (out != nullptr) {
        for (std::size_t i = 0; i < count && i < size; ++i) out[i] = f->references[i];
    }
    return count;
}

KALVEN_API size_t kalven_formula_bytecode(const kalven_formula* formula, uint8_t* bytes, size_t size) {
    const kalven_formula* f = usable_formula(formula);
    if (f == nullptr) return 0;
    const std::size_t length = f->bytecode.size();
    // All or nothing, unlike the references: 10 bytes into a buffer of 8 write nothing, and the
    // returned 10 tells the size needed.
    if (bytes != nullptr && length <= size) std::memcpy(bytes, f->bytecode.data(), length);
    return length;
}

KALVEN_API int kalven_formula_calls_random(const kalven_formula* formula) {
    const kalven_formula* f = usable_formula(formula);
    return f != nullptr && f->calls_random ? 1 : 0;
}

}  // extern "C"
