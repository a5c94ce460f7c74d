// The frame every entry point runs in, and the steps of a formula request
// that the entry points share: the formula checks and compilation, the
// evaluation, and the result text.
#pragma once

#include <cstdint>

#include "base/fatal_error.h"
#include "base/instance.h"
#include "base/memory_block.h"
#include "base/platform/message_box.h"
#include "kalven/kalven.h"

namespace kalven {

inline constexpr std::uint16_t result_success = KALVEN_OK;
inline constexpr std::uint16_t result_not_a_formula = KALVEN_NOT_A_FORMULA;
inline constexpr std::uint16_t result_no_instance = KALVEN_NO_INSTANCE;
inline constexpr std::uint16_t result_reentered = KALVEN_REENTERED;

// True when the library initialised at load.
bool library_ready();

// Runs `work` in the common frame: returns the work's result or, after a
// fatal error, its internal error number. No exception leaves the frame.
template <typename Work>
std::uint16_t run_in_frame(Work work) {
    try {
        return work();
    } catch (const FatalError& e) {
        return e.number;
    } catch (...) {
        // Nothing else is raised below; should it be, no exception crosses
        // the interface.
        return error::unexpected_exception;
    }
}

// run_on_instance for the thread inside the instance, entered again.
template <typename Work>
std::uint16_t run_again_on_instance(std::uint16_t handle, Instance& in, Work& work) {
    if (!in.errors.delivering) {
        leave_block(handle);
        return result_reentered;
    }
    // The handler's own call may read cells: its reader may not call back.
    in.errors.delivering = false;
    const std::uint16_t result = run_in_frame([&work, &in] { return work(in); });
    in.errors.delivering = true;
    leave_block(handle);
    return result;
}

// Runs `work(Instance&)` in the common frame on the instance a handle names,
// entered for the time of the call: a call on the same instance from
// another thread waits until this one has returned. Returns
// result_no_instance (70), touching nothing, when the handle names no
// instance (also one destroyed while this call waited); a library that is
// not ready has none. This is the one place where a call takes hold of an
// instance.
//
// The thread inside an instance enters it again only from host code that
// the call it is making runs: the message handler, which may call back
// (the call takes the instance as the failed request left it, and a call of
// its own may read cells again), or the cell reader, whose call would work
// on the evaluation reading the cell: that one returns result_reentered and
// touches nothing.
template <typename Work>
std::uint16_t run_on_instance(std::uint16_t handle, Work work) {
    platform::deliver_held_messages();  // outside the instance: the handler may call it
    auto* in = static_cast<Instance*>(enter_block(handle, BlockUse::instance));
    if (in == nullptr) return result_no_instance;
    if (block_entered_again(handle)) [[unlikely]] {
        return run_again_on_instance(handle, *in, work);
    }
    const std::uint16_t result = run_in_frame([&work, in] { return work(*in); });
    leave_block(handle);
    return result;
}

// run_on_instance for a call that only reads the instance's settings (the
// conversions of text to and from its code page): the thread inside the
// instance may make it at any time, from its cell reader too, since it
// changes nothing an evaluation uses.
template <typename Work>
std::uint16_t run_reading_instance(std::uint16_t handle, Work work) {
    const auto* in = static_cast<const Instance*>(enter_block(handle, BlockUse::instance));
    if (in == nullptr) return result_no_instance;
    const std::uint16_t result = run_in_frame([&work, in] { return work(*in); });
    leave_block(handle);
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

// CE16CALCNOW's request: the caller's text upper-cased in place, compiled
// as compile_request compiles it, evaluated, and the result text written to
// `result` (KALVEN_RESULT_SIZE bytes). Returns result_success or
// compile_request's failure.
std::uint16_t calculate(Instance& in, char* formula, char* result);

// Where a position of the work buffer lies in the text as given: one further
// on when the request skipped a leading "+".
std::uint16_t offset_in_text(const char* text, std::uint16_t position);

// Compiles the copy as compile_request does, a fatal error included, and
// describes the outcome as kalven_diagnose does: {0, ""} on success, the
// failure's offset and reason for a text that does not compile, the offset
// of the token being read and the code's text for an internal error.
// Returns the code.
std::uint16_t compile_diagnosed(Instance& in, const FormulaCopy& copy, kalven_diagnosis& why);

// Evaluates the compiled formula; its value is left on top of the stack.
void evaluate_request(Instance& in);

// The kind and number of the value an evaluation left on top of the stack,
// as format_value will see it (ERR when it left none); the text is not
// written.
void describe_top(const Instance& in, kalven_value& value);

// Formats the top value in the general style and copies its text and
// terminator to `result` (KALVEN_RESULT_SIZE bytes); the value is removed.
void write_result_text(Instance& in, char* result);

}  // namespace kalven
