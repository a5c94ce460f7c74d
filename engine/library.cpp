#include "engine/library.h"

#include <atomic>

#include "base/fatal_error.h"
#include "base/instance.h"
#include "base/platform/message_box.h"
#include "base/platform/string_resources.h"
#include "base/string_table.h"
#include "compiler/compiler.h"
#include "convert/national_settings_reader.h"
#include "engine/instance_setup.h"
#include "evaluator/interpreter.h"

namespace kalven {
namespace {

// Written once, at load, before any entry point can be reached; atomic so
// that a thread that never synchronised with the loader reads it cleanly.
constinit std::atomic<LibraryState> the_state{LibraryState::not_initialised};

// The library's module handle as the string loader knows it.
constexpr std::uint16_t own_module = 1;

template <std::size_t N>
bool load_word(Instance& in, std::uint16_t id, char (&slot)[N]) {
    return platform::load_string(in.header.module_handle, id, slot, N) != 0;
}

LibraryState prepare(Instance& in) {
    in.header.module_handle = own_module;
    // No host has installed a message handler yet: what the profile reading
    // reports waits for the first call (platform/message_box.h).
    platform::hold_messages(true);
    read_national_settings(in);
    if (!load_word(in, string_id::error_word, in.words.error_word) ||
        !load_word(in, string_id::err_text, in.words.err_text) ||
        !load_word(in, string_id::na_text, in.words.na_text) || !load_compiler_names(in)) {
        return LibraryState::refused;
    }
    // The arithmetic is done in software; no coprocessor state is kept.
    in.coprocessor = 0;
    seed_random(in);
    initialise_instance(in);
    return LibraryState::ready;
}

}  // namespace

LibraryState initialise_library() {
    Instance& in = initial_data_block_to_prepare();
    LibraryState state = LibraryState::refused;
    try {
        state = prepare(in);
    } catch (const FatalError&) {
        // No entry point runs to return the number to: refuse to load rather
        // than end the host's thread.
    }
    platform::hold_messages(false);
    the_state.store(state, std::memory_order_release);
    return state;
}

LibraryState library_state() { return the_state.load(std::memory_order_acquire); }

namespace {
[[gnu::constructor]] void initialise_at_load() { initialise_library(); }
// Reports that no call came to take are written when the library unloads.
[[gnu::destructor]] void finish_at_unload() { platform::write_held_messages(); }
}  // namespace

}  // namespace kalven
