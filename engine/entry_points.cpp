// The exported entry points. Each selects its data block, records its
// recovery point, does its work, and leaves through one exit that clears the
// recovery point; a fatal error raised anywhere below continues at that exit
// with the internal error number as the result.
#include <cstring>

#include "compiler/compiler.h"
#include "convert/format.h"
#include "convert/national_settings.h"
#include "engine/fatal_error.h"
#include "engine/instance.h"
#include "engine/library.h"
#include "engine/memory_block.h"
#include "engine/platform/message_box.h"
#include "engine/platform/upper_case.h"
#include "evaluator/interpreter.h"
#include "evaluator/stack.h"
#include "evaluator/text_sink.h"
#include "kalven/kalven.h"

namespace kalven {
namespace {

constexpr std::uint16_t result_success = 0;
constexpr std::uint16_t result_not_a_formula = 19;
constexpr std::uint16_t result_no_instance = 70;

enum class Ordinal : std::uint16_t { wep = 1, create = 2, destroy = 3, calculate = 4, profile_change = 5 };

bool ready() { return library_state() == LibraryState::ready; }

Instance* instance_for(std::uint16_t handle) {
    return static_cast<Instance*>(block_address(handle, BlockUse::instance));
}

// Runs `work` in the common frame on `block`. `work` may select another
// block (instance creation does); the exit clears the recovery point of the
// block selected at that moment.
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

bool begins_formula(const Instance& in, char c) {
    const NationalSettings& n = in.national;
    const char symbol = n.currency[0];
    const bool symbol_is_letter_or_digit =
        (symbol >= '0' && symbol <= '9') || (symbol >= 'A' && symbol <= 'Z') || (symbol >= 'a' && symbol <= 'z');
    if (symbol != '\0' && n.currency[1] == '\0' && !symbol_is_letter_or_digit && c == symbol) return true;
    if (c == n.decimal) return true;
    return std::strchr("+-@(#0123456789", c) != nullptr;
}

std::uint16_t calculate(Instance& in, char* formula, char* result) {
    platform::upper_case_in_place(formula, in.national.code_page);
    if (formula[0] == '\0' || !begins_formula(in, formula[0])) return result_not_a_formula;
    const char* text = formula[0] == '+' ? formula + 1 : formula;
    const std::size_t length = ::strnlen(text, work_buffer_size);
    if (length > longest_formula) return result_not_a_formula;
    std::memcpy(in.work_buffer, text, length + 1);

    if (compile(in, 0) == compile_failed) return result_not_a_formula;

    reset_stack(in);
    evaluate(in, in.bytecode, in.current_cell.column, in.current_cell.row);

    attach_work_buffer(in);
    format_value(in, format_general, 0);
    put_character(in, '\0');
    std::uint16_t count = sink_count(in);
    detach_sink(in);
    // A text that filled the sink is cut so it still ends in a terminator.
    if (count == 0 || in.work_buffer[count - 1] != '\0') {
        if (count == work_buffer_size) --count;
        in.work_buffer[count++] = '\0';
    }
    std::memcpy(result, in.work_buffer, count);
    return result_success;
}

}  // namespace
}  // namespace kalven

using namespace kalven;

extern "C" {

KALVEN_API uint16_t WEP(uint16_t) {
    if (!ready()) return 0;
    return run_in_frame(&initial_data_block(), 0, Ordinal::wep, [](Instance*) -> std::uint16_t { return 1; });
}

KALVEN_API uint16_t CE16CREATEINSTANCE(uint16_t* handle) {
    if (!ready() || handle == nullptr) return result_no_instance;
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
    if (!ready()) return result_no_instance;
    return run_in_frame(&initial_data_block(), 0, Ordinal::destroy, [handle](Instance*) -> std::uint16_t {
        // Only an instance may be released through this entry: the string
        // area's handle, or any other, names no instance.
        if (instance_for(handle) == nullptr || !release_block(handle)) return result_no_instance;
        return result_success;
    });
}

KALVEN_API uint16_t CE16CALCNOW(uint16_t handle, char* formula, char* result) {
    if (!ready()) return result_no_instance;
    Instance* in = instance_for(handle);
    if (in == nullptr) return result_no_instance;
    if (formula == nullptr || result == nullptr) return result_not_a_formula;
    return run_in_frame(in, handle, Ordinal::calculate,
                        [formula, result](Instance* selected) { return calculate(*selected, formula, result); });
}

KALVEN_API uint16_t CEHANDLEWM_WININICHANGE(uint16_t handle, const char* application) {
    if (!ready()) return result_no_instance;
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
