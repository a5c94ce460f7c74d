// The compile driver: formula text in the work buffer becomes bytecode in
// the bytecode buffer.
#pragma once

#include <cstdint>

namespace kalven {

struct Instance;

inline constexpr std::uint16_t compile_failed = 0xFFFF;

// Compiles the text at `text_offset` in the work buffer for the current cell.
// Returns the length of the bytecode (end code included) or compile_failed.
// May raise internal errors 1, 4, 13 and 40.
// Runs of arithmetic go through run_arithmetic (compiler/arithmetic_run.h).
std::uint16_t compile(Instance& in, std::uint16_t text_offset);

// The same token by token, the scanner reading each token and the parser
// reducing after it: the definition, which the tests compare compile with.
std::uint16_t compile_token_by_token(Instance& in, std::uint16_t text_offset);

// Empties the operator stack (start of every compilation, fatal errors).
void reset_compiler(Instance& in);

// Loads the operator words and function names from the string table into
// the data block. False when a string cannot be loaded.
bool load_compiler_names(Instance& in);

}  // namespace kalven
