// Finding the function whose name begins a text, the first name slot in
// code order that matches, through an index of the slots by the second
// character of their names, which reads only the slots that can match. The
// index is built with the names, by load_compiler_names.
#pragma once

#include <cstddef>
#include <cstdint>

#include "base/compiler_state.h"

namespace kalven {

struct Instance;

// The name slot (0 for code 0x1F) of the first name that begins the text at
// `at`, with the length matched, or -1.
struct FunctionNameMatch {
    int slot;
    std::size_t length;
};

FunctionNameMatch find_function_name(const Instance& in, const char* at);

// Builds the index of the names now in the slots; every change of the slots
// must be followed by it.
void index_function_names(CompilerState& state);

}  // namespace kalven
