// The frame every entry point runs in, and the steps of a formula request
// that the entry points share: the formula checks and compilation, the
// evaluation, and the result text.
#pragma once

#include <cstdint>

#include "engine/fatal_error.h"
#include "engine/instance.h"
#include "kalven/kalven.h"

namespace kalven {

inline constexpr std::uint16_t result_success = KALVEN_OK;
inline constexpr std::uint16_t result_not_a_formula = KALVEN_NOT_A_FORMULA;
inline constexpr std::uint16_t result_no_instance = KALVEN_NO_INSTANCE;

// The ordinal of each entry point, held in the recovery point while it runs.
enum class Ordinal : std::uint16_t {
    wep = 1,
    create = 2,
    destroy = 3,
    calculate = 4,
    profile_change = 5,
    evaluate = 6,
    diagnose = 7,
    bytecode = 8,
    settings = 9,
    set_settings = 10,
    read_profile = 11,
    set_cell_reader = 12,
};

// True when the library initialised at load.
bool library_ready();

// The instance a handle names, or nullptr.
Instance* instance_for(std::uint16_t handle);

// The instance a handle names, or nullptr when it names none or the library
// is not ready: what every entry point that takes a handle answers with 70.
Instance* requested_instance(std::uint16_t handle);

// Runs `work` in the common frame on `block`: records the recovery point,
// returns the work's result or, after a fatal error, its internal error
// number, and clears the recovery point. `work` may select another block
// (instance creation does); the exit clears the recovery point of the block
// selected at that moment.
template <typename Work>
std::uint16_t run_in_frame(Instance* block, std::uint16_t selector, Ordinal ordinal, Work work) {
    Instance* selected = block;
    selected->header.resume_offset = static_cast<std::uint16_t>(ordinal);
    selected->header.resume_selector = selector;
    selected->header.saved_stack_position = 0;
    std::uint16_t result;
    try {
        result = work(selected);
    } catch (const FatalError& e) {
        result = e.number;
    } catch (...) {
        // Nothing else is raised below; should it be, no exception crosses
        // the interface.
        result = error::unexpected_exception;
    }
    selected->header.resume_offset = 0;
    selected->header.resume_selector = 0;
    block->header.resume_offset = 0;
    block->header.resume_selector = 0;
    return result;
}

// The engine's own copy of a caller's formula text, for the entry points
// that never write the caller's: the "+", up to one character more than the
// work buffer takes (so that a text too long is still seen to be), and the
// terminator.
struct FormulaCopy {
    char text[1 + work_buffer_size + 1];
    // The text cut after the characters the copy holds, upper-cased as
    // CE16CALCNOW upper-cases the caller's.
    FormulaCopy(const Instance& in, const char* formula);
};

// The formula checks of a request and the compilation, on an upper-cased
// text: empty, not beginning like a formula, or longer than 241 characters
// after one "+" is result 19, and so is a text that does not compile; the
// failure is recorded in the compiler's failure record, its position in the
// work buffer. Returns result_success with the bytecode in the bytecode
// buffer, or result_not_a_formula.
std::uint16_t compile_request(Instance& in, const char* text);

// Where a position of the work buffer lies in the text as given: one further
// on when the request skipped a leading "+".
std::uint16_t offset_in_text(const char* text, std::uint16_t position);

// Evaluates the compiled formula; its value is left on top of the stack.
void evaluate_request(Instance& in);

// Formats the top value in the general style and copies its text and
// terminator to `result` (KALVEN_RESULT_SIZE bytes); the value is removed.
void write_result_text(Instance& in, char* result);

}  // namespace kalven
