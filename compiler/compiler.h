// The compile driver: formula text in the work buffer becomes bytecode in
// the bytecode buffer.
#pragma once

#include <cstdint>

namespace kalven {

struct Instance;

inline constexpr std::uint16_t compile_failed = 0xFFFF;

// Whether runs of arithmetic are taken in one loop with the counts in
// registers (run_arithmetic, compiler/arithmetic_run.h) or every token goes
// through the scanner and the parser; the two give the same bytecode, the
// same errors and the same data block.
enum class ArithmeticRuns : bool { off, on };

// Compiles the text at `text_offset` in the work buffer for the current cell.
// Returns the length of the bytecode (end code included) or compile_failed.
// May raise internal errors 1, 4, 13 and 40.
std::uint16_t compile(Instance& in, std::uint16_t text_offset, ArithmeticRuns runs = ArithmeticRuns::on);

// compile for a text whose terminator is known to lie in the work buffer
// (the caller put it there): the same without looking for it.
std::uint16_t compile_terminated(Instance& in, std::uint16_t text_offset, ArithmeticRuns runs = ArithmeticRuns::on);

// Empties the operator stack (start of every compilation, fatal errors).
void reset_compiler(Instance& in);

// Loads the operator words and function names from the string table into
// the data block. False when a string cannot be loaded.
bool load_compiler_names(Instance& in);

}  // namespace kalven
