// A prepared formula (kalven_formula): the bytecode of one compiled text
// with the cell it was compiled for, what it references and the row program
// that runs it down records. Made once by kalven_compile_at and never
// changed afterwards, so any number of threads read it at once without a
// lock.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "evaluator/row_program.h"
#include "kalven/kalven.h"

struct kalven_formula {
    // formula_tag while the formula lives: a pointer to anything else (one
    // freed already, say) is refused rather than run.
    std::uint32_t tag;
    std::uint16_t column;  // the compile cell: column 0..255
    std::uint16_t row;     // and row 0..8191 (rows 1..8192)
    bool calls_random;
    std::vector<std::uint8_t> bytecode;  // end code included
    std::vector<kalven_reference> references;
    kalven::RowProgram row_program;  // not usable when the interpreter runs every record
};

namespace kalven {

inline constexpr std::uint32_t formula_tag = 0x4B464F52;  // "KFOR"

// The formula a caller handed over, or null when it is none.
inline const kalven_formula* usable_formula(const kalven_formula* f) {
    return f != nullptr && f->tag == formula_tag ? f : nullptr;
}

// Makes the formula of a bytecode compiled at (column, row): its references
// and facts are read from the bytecode. Null when no memory can be had.
kalven_formula* make_formula(const std::uint8_t* bytecode, std::size_t length, std::uint16_t column, std::uint16_t row);

}  // namespace kalven
