// The compiler's part of a data block: the loaded operator words and
// function names, the operator stack, the scanner's position and reference
// record, and the record of a failed compilation.
#pragma once

#include <cstdint>

#include "base/bytecode.h"
#include "base/failure_reason.h"

namespace kalven {

inline constexpr int operator_word_count = 3;
inline constexpr int operator_word_slot = 16;
// One name slot per function code 0x1F..0x79.
inline constexpr int function_count = opcode::last_function - opcode::first_function + 1;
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

// The linked-file entry of a link reference: the file name as it will be
// looked up, with its length (terminator included), in a 184-byte record.
inline constexpr int link_name_slot = 128;

struct LinkedFileEntry {
    char name[link_name_slot];
    std::uint16_t name_length;
    std::uint8_t absolute;  // 0xFF when the name begins at a drive's root directory
    std::uint8_t unused[linked_file_entry_size - link_name_slot - 3];
};
static_assert(sizeof(LinkedFileEntry) == linked_file_entry_size);

struct LinkState {
    std::uint16_t error_number;
    LinkedFileEntry linked_file_entry;
    std::uint32_t range_handle;
};

// For each class of second characters, one bit per name slot whose name can
// begin a text with a second character of that class: "@" and the capitals
// (0x40..0x5F) each a class of their own, every other character the last
// class. A name of one character ("@") has its bit in every class.
inline constexpr int second_character_classes = 33;
inline constexpr int function_slot_words = (function_count + 63) / 64;

constexpr int second_character_class(char c) {
    const auto u = static_cast<unsigned char>(c);
    return u >= 0x40 && u <= 0x5F ? u - 0x40 : second_character_classes - 1;
}

struct FunctionNameIndex {
    std::uint64_t slots[second_character_classes][function_slot_words];
};

struct RangeNames;  // base/range_names.h

struct CompilerState {
    char operator_words[operator_word_count][operator_word_slot];  // "#AND#", "#OR#", "#NOT#"
    char function_names[function_count][function_name_slot];       // "" for an entry without a name
    FunctionNameIndex function_name_index;                         // of the names, built when they are loaded
    std::uint16_t operator_stack[operator_stack_capacity];
    std::uint16_t operator_count;
    std::uint16_t write_position;  // offset of the next byte in the bytecode buffer
    ReferenceCell saved_cell;      // the current cell, handed to the scanner
    std::uint16_t text_position;   // offset of the scanner in the work buffer
    ReferenceRecord reference;
    ReferenceRecord saved_reference;
    LinkState link;
    std::uint16_t token_start;                               // where the token being read begins
    std::uint16_t entry_positions[operator_stack_capacity];  // where the text of each stack entry begins
    CompileFailure failure;
    RangeNames* names;  // the instance's range names; null while it has none
};

}  // namespace kalven
