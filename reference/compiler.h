// The definitions of the compiler's fast paths.
#pragma once

#include <cstddef>
#include <cstdint>

#include "compiler/function_name_index.h"
#include "compiler/operator_matcher.h"

namespace kalven {
struct Instance;
}

namespace kalven::reference {

// compile: every token through the scanner and the parser, none in an
// arithmetic run.
std::uint16_t compile(Instance& in, std::uint16_t text_offset);

// match_operator: the first entry of the whole operator table, in order,
// whose text begins the text at `at`.
OperatorMatch match_operator(const Instance& in, const char* at);

// find_function_name: the first name slot, in code order, whose name begins
// the text at `at`.
FunctionNameMatch find_function_name(const Instance& in, const char* at);

// has_terminator: memchr.
bool has_terminator(const char* text, std::size_t n);

// emit_bytes: one emit_byte a byte, lowest first.
void emit_bytes(Instance& in, std::uint64_t bytes, int n);

}  // namespace kalven::reference
