// The function mode of an instance: which handler each @function code runs
// (Functions::faithful or Functions::complete). The bytecode is the same in
// both; only the handler table the interpreter takes at the start of a run
// differs. (The C++ interface's kalven::FunctionMode names the same modes
// for hosts.)
#pragma once

#include <cstdint>

namespace kalven {

enum class Functions : std::uint8_t {
    // The engine as it always was: the functions it does not compute remove
    // their arguments and yield NA. The default.
    faithful = 0,
    // Every function computed: dates and times, text, information, choice,
    // conversion, cells, lookups, @NPV and @IRR, the database functions.
    complete = 1,
};

inline constexpr int function_mode_count = 2;

}  // namespace kalven
