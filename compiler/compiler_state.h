// The compiler's part of a data block: the loaded operator words and
// function names, the operator stack, and the scanner's position and
// reference record.
#pragma once

#include <cstdint>

namespace kalven {

inline constexpr int operator_word_count = 3;
inline constexpr int operator_word_slot = 16;
inline constexpr int function_count = 91;
inline constexpr int function_name_slot = 40;
inline constexpr int operator_stack_capacity = 124;
inline constexpr int linked_file_entry_size = 184;

// One cell as two reference words (see the reference encoding).
struct ReferenceCell {
    std::uint16_t column;
    std::uint16_t row;
};

struct ReferenceRecord {
    ReferenceCell first;
    ReferenceCell second;
};

struct LinkState {
    std::uint16_t error_number;
    std::uint8_t linked_file_entry[linked_file_entry_size];
    std::uint32_t range_handle;
};

struct CompilerState {
    char operator_words[operator_word_count][operator_word_slot];  // "#AND#", "#OR#", "#NOT#"
    char function_names[function_count][function_name_slot];       // "" for an entry without a name
    std::uint16_t operator_stack[operator_stack_capacity];
    std::uint16_t operator_count;
    std::uint16_t write_position;  // offset of the next byte in the bytecode buffer
    ReferenceCell saved_cell;      // the current cell, handed to the scanner
    std::uint16_t text_position;   // offset of the scanner in the work buffer
    ReferenceRecord reference;
    ReferenceRecord saved_reference;
    LinkState link;
};

}  // namespace kalven
