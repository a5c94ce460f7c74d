// The engine's original entry points and the message hook. Each selects its
// data block and does its work in the common frame (engine/request.h): a
// fatal error raised anywhere below continues at the frame's exit with the
// internal error number as the result.
#include <cstring>

#include "convert/national_settings.h"
#include "engine/fatal_error.h"
#include "engine/instance.h"
#include "engine/memory_block.h"
#include "engine/platform/message_box.h"
#include "engine/platform/upper_case.h"
#include "engine/request.h"
#include "evaluator/cells.h"
#include "kalven/kalven.h"

namespace kalven {
namespace {

std::uint16_t calculate(Instance& in, char* formula, char* result) {
    platform::upper_case_in_place(formula, in.national.code_page);
    if (const std::uint16_t code = compile_request(in, formula); code != result_success) return code;
    evaluate_request(in);
    write_result_text(in, result);
    return result_success;
}

}  // namespace
}  // namespace kalven

using namespace kalven;

extern "C" {

KALVEN_API uint16_t WEP(uint16_t) {
    if (!library_ready()) return 0;
    return run_in_frame(&initial_data_block(), 0, Ordinal::wep, [](Instance*) -> std::uint16_t { return 1; });
}

KALVEN_API uint16_t CE16CREATEINSTANCE(uint16_t* handle) {
    if (!library_ready() || handle == nullptr) return result_no_instance;
    return run_in_frame(&initial_data_block(), 0, Ordinal::create, [handle](Instance*& selected) -> std::uint16_t {
        constexpr std::size_t size = sizeof(Instance);
        if (size >= 0x10000) return result_no_instance;
        std::uint16_t new_handle = 0;
        if (!allocate_block(size, BlockUse::instance, new_handle)) return result_no_instance;
        auto* copy = static_cast<Instance*>(block_address(new_handle, BlockUse::instance));
        std::memcpy(static_cast<void*>(copy), &initial_data_block(), size);
        selected = copy;
        try {
            initialise_instance(*copy);
        } catch (const FatalError&) {
            release_block(new_handle);  // nothing is left allocated
            selected = &initial_data_block();
            throw;
        }
        *handle = new_handle;
        return result_success;
    });
}

KALVEN_API uint16_t CE16DESTROYINSTANCE(uint16_t handle) {
    if (!library_ready()) return result_no_instance;
    return run_in_frame(&initial_data_block(), 0, Ordinal::destroy, [handle](Instance*) -> std::uint16_t {
        // Only an instance may be released through this entry: the string
        // area's handle, or any other, names no instance.
        Instance* released = instance_for(handle);
        if (released == nullptr) return result_no_instance;
        release_range_cells(*released);
        release_block(handle);
        return result_success;
    });
}

KALVEN_API uint16_t CE16CALCNOW(uint16_t handle, char* formula, char* result) {
    if (!library_ready()) return result_no_instance;
    Instance* in = instance_for(handle);
    if (in == nullptr) return result_no_instance;
    if (formula == nullptr || result == nullptr) return result_not_a_formula;
    return run_in_frame(in, handle, Ordinal::calculate,
                        [formula, result](Instance* selected) { return calculate(*selected, formula, result); });
}

KALVEN_API uint16_t CEHANDLEWM_WININICHANGE(uint16_t handle, const char* application) {
    if (!library_ready()) return result_no_instance;
    Instance* in = instance_for(handle);
    if (in == nullptr) return result_no_instance;
    return run_in_frame(in, handle, Ordinal::profile_change, [application](Instance* selected) -> std::uint16_t {
        handle_profile_change(*selected, application);
        return result_success;
    });
}

KALVEN_API kalven_message_handler kalven_set_message_handler(kalven_message_handler handler, void* context) {
    return platform::set_message_handler(handler, context);
}

}  // extern "C"
