/*
 * Builds the initial data block at compile time and hands out that one object by reference,
 * read-only or writable.
 */
#include "base/instance.h"

#include <string_view>

namespace kalven {
namespace {

template <std::size_t N>
constexpr void copy_text(char (&destination)[N], std::string_view text) {
    static_assert(N > 0);
    // Text that does not fit is cut, never overrun: with N = 4 at most three characters are copied
    // and the terminator lands at index 3.
    std::size_t i = 0;
    for (; i < text.size() && i + 1 < N; ++i) destination[i] = text[i];
    destination[i] = '\0';
}

constexpr Instance make_initial_data_block() {
    Instance in{};
    copy_text(in.errors.message_text, fatal_message_fixed_part);
    copy_text(in.errors.nonfatal_text, nonfatal_message_text);
    copy_text(in.errors.caption, message_caption);
    in.national = default_national_settings;
    in.evaluation.stack_top = -1;
    in.evaluation.collation_table = 200;
    in.evaluation.function_mode = Functions::faithful;
    in.evaluation.highest_addin_code = default_highest_addin_code;
    return in;
}

// constinit makes the compiler reject run-time initialisation, so other static initialisers can
// already use the block; it is not const because preparation writes to it.
constinit Instance the_initial_data_block = make_initial_data_block();

}  // namespace

const Instance& initial_data_block() { return the_initial_data_block; }

Instance& initial_data_block_to_prepare() { return the_initial_data_block; }

}  // namespace kalven
