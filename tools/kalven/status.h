// The exit statuses of the kalven command. A run ends with the worst status
// any of its lines or steps reached.
#pragma once

#include <algorithm>

namespace kalven_command {

enum class Status : int {
    ok = 0,              // every formula was evaluated
    formula_failed = 1,  // at least one formula did not compile (or could not be read as one)
    usage_error = 2,     // a wrong option or argument
    internal_error = 3,  // an internal error of the engine
    io_error = 4,        // a file could not be read (or a --cells file is not CSV), or the output could not be written
};

inline Status worst(Status a, Status b) { return std::max(a, b); }

inline int exit_code(Status s) { return static_cast<int>(s); }

}  // namespace kalven_command
