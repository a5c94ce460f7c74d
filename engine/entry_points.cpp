// The engine's original entry points and the message hook. Each selects its
// data block and does its work in the common frame (engine/request.h): a
// fatal error raised anywhere below continues at the frame's exit with the
// internal error number as the result.
#include <cstring>

#include "base/fatal_error.h"
#include "base/instance.h"
#include "base/memory_block.h"
#include "base/platform/message_box.h"
#include "compiler/range_names.h"
#include "convert/national_settings_reader.h"
#include "engine/instance_setup.h"
#include "engine/request.h"
#include "evaluator/cells.h"
#include "evaluator/string_area.h"
#include "kalven/kalven.h"

namespace kalven {
namespace {

// Releases a new instance's block that could not be made ready.
void abandon_instance(std::uint16_t handle, Instance& in) {
    release_string_area(in);
    close_block(handle);
    leave_block(handle);  // released on the way out
}

// A new instance: a copy of the initial data block in a block of its own,
// brought into the state of a fresh engine, with its own string area. The
// block stays entered until it is ready, so no thread that guesses its
// handle finds it half made. An instance holds two handles: when either
// cannot be had it is no instance (70, no message), like one without
// memory. On failure nothing is left allocated.
std::uint16_t create_instance(std::uint16_t& handle) {
    std::uint16_t new_handle = 0;
    if (!allocate_entered_block(sizeof(Instance), BlockUse::instance, new_handle)) return result_no_instance;
    auto* in = static_cast<Instance*>(block_address(new_handle, BlockUse::instance));
    std::memcpy(static_cast<void*>(in), &initial_data_block(), sizeof(Instance));
    try {
        initialise_instance(*in);
        if (!create_string_area(*in)) {  // error 68 when its memory cannot be had
            abandon_instance(new_handle, *in);
            return result_no_instance;
        }
        make_string_area_ready(*in);
    } catch (const FatalError&) {
        abandon_instance(new_handle, *in);
        throw;
    }
    leave_block(new_handle);
    handle = new_handle;
    return result_success;
}

}  // namespace
}  // namespace kalven

using namespace kalven;

extern "C" {

KALVEN_API uint16_t WEP(uint16_t) {
    platform::deliver_held_messages();
    return library_ready() ? 1 : 0;
}

KALVEN_API uint16_t CE16CREATEINSTANCE(uint16_t* handle) {
    platform::deliver_held_messages();
    if (!library_ready() || handle == nullptr) return result_no_instance;
    return run_in_frame([handle]() -> std::uint16_t { return create_instance(*handle); });
}

KALVEN_API uint16_t CE16DESTROYINSTANCE(uint16_t handle) {
    // Only an instance may be released through this entry: the string
    // area's handle, or any other, names no instance. Entering waits for a
    // call another thread is making on it; once closed, the instance is
    // entered by no other call, and it is released when this call leaves
    // it (or, destroyed from a message handler during a call on it, when
    // that call leaves it).
    return run_on_instance(handle, [handle](Instance& in) -> std::uint16_t {
        release_range_cells(in);
        release_range_names(in);
        release_string_area(in);
        close_block(handle);
        return result_success;
    });
}

KALVEN_API uint16_t CE16CALCNOW(uint16_t handle, char* formula, char* result) {
    return run_on_instance(handle, [formula, result](Instance& in) -> std::uint16_t {
        if (formula == nullptr || result == nullptr) return result_not_a_formula;
        return calculate(in, formula, result);
    });
}

KALVEN_API uint16_t CEHANDLEWM_WININICHANGE(uint16_t handle, const char* application) {
    return run_on_instance(handle, [application](Instance& in) -> std::uint16_t {
        handle_profile_change(in, application);
        return result_success;
    });
}

KALVEN_API kalven_message_handler kalven_set_message_handler(kalven_message_handler handler, void* context) {
    const kalven_message_handler previous = platform::set_message_handler(handler, context);
    // What the library reported while it loaded goes to the handler
    // installed first, when that is the first call.
    platform::deliver_held_messages();
    return previous;
}

}  // extern "C"
