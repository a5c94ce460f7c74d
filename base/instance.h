// The data block: all mutable state of one engine. The library's initial
// data block is prepared at load; an instance is a byte-for-byte copy of it
// in a memory block of its own, named to the host by the block's handle.
#pragma once

#include <cstddef>
#include <cstdint>
#include <type_traits>

#include "base/block_header.h"
#include "base/compiler_state.h"
#include "base/error_messages.h"
#include "base/evaluation_state.h"
#include "base/format_state.h"
#include "base/national_settings.h"
#include "base/result_words.h"
#include "numeric/numeric_scratch.h"

namespace kalven {

inline constexpr int work_buffer_size = 242;
inline constexpr int bytecode_buffer_size = 2048;
// The longest formula text the work buffer holds, after an optional "+".
inline constexpr int longest_formula = work_buffer_size - 1;
// Room for the text kalven_hint gives, terminator included.
inline constexpr int hint_size = 512;

struct Instance {
    BlockHeader header;
    std::uint16_t state_flags;
    ReferenceCell current_cell;    // column 0, row 0: never changed by a request
    std::uint16_t memory_scratch;  // the memory manager's handle scratch field
    std::uint8_t coprocessor;      // nonzero when a numeric coprocessor was found at load
    ErrorMessages errors;
    ResultWords words;
    NationalSettings national;
    CompilerState compiler;
    EvaluationState evaluation;
    NumericScratch numeric;
    FormatState format;
    char work_buffer[work_buffer_size];
    std::uint8_t bytecode[bytecode_buffer_size];
    char hint[hint_size];  // the text of the last kalven_hint, which the host reads
};

static_assert(std::is_trivially_copyable_v<Instance>, "an instance is copied byte for byte");
static_assert(sizeof(Instance) < 0x10000, "a data block fits one 64 KB memory block");

// Offset of the work buffer in the data block, as the text sink holds it.
inline constexpr std::uint16_t work_buffer_offset = offsetof(Instance, work_buffer);

// The library's initial data block: prepared once by library
// initialisation, read-only afterwards (every instance begins as a copy of
// it, on any thread).
const Instance& initial_data_block();

// The initial data block for library initialisation to prepare, before any
// entry point runs; nothing else writes it.
Instance& initial_data_block_to_prepare();

}  // namespace kalven
