// Fatal errors and the nonfatal warning. A routine that meets a condition it
// cannot handle calls fail_request with an internal error number; the
// message is reported and the request is abandoned: the running entry point
// returns the number.
#pragma once

#include <cstdint>

namespace kalven {

struct Instance;

// Internal error numbers.
namespace error {
inline constexpr std::uint16_t bytecode_full = 1;
inline constexpr std::uint16_t operator_stack_full = 4;
inline constexpr std::uint16_t link_drive = 13;
inline constexpr std::uint16_t stack_full = 15;
inline constexpr std::uint16_t worksheet_header = 18;
inline constexpr std::uint16_t undefined_bytecode = 21;
inline constexpr std::uint16_t link_name_too_long = 40;
inline constexpr std::uint16_t no_string_memory = 68;
// No memory to hold the values of a range's cells.
inline constexpr std::uint16_t no_cell_memory = 72;
// Not raised through fail_request: what an entry point returns when some
// other exception reaches it (none is thrown below; no exception crosses
// the interface), without a message.
inline constexpr std::uint16_t unexpected_exception = 99;
}  // namespace error

// What fail_request throws. The entry points catch it and return its number;
// instance creation catches it to release the new block and throws it on;
// library initialisation catches it and refuses to load.
struct FatalError {
    std::uint16_t number;
};

// Records the number, resets the compiler's pending operators and the text
// sink, reports the message, and unwinds to the running entry point.
[[noreturn]] void fail_request(Instance& in, std::uint16_t number);

// Reports the nonfatal message and returns.
void warn_nonfatal(Instance& in);

}  // namespace kalven
