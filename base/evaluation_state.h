// The evaluator's part of a data block: the evaluation stack, the
// interpreter's operand pointer, the string area's record, the text sink and
// the scratch of the list functions, concatenation and the random generator.
#pragma once

#include <cstdint>

#include "base/bytecode.h"
#include "base/function_mode.h"
#include "numeric/value.h"

struct kalven_cell;  // kalven/kalven.h

namespace kalven {

// The record of an instance's string area (in its evaluation state).
struct StringArea {
    std::uint16_t handle;  // 0 while there is none
    std::uint16_t fill;    // bytes in use
    std::uint16_t size;    // bytes allocated
};

inline constexpr std::uint16_t string_area_initial_size = 1024;

inline constexpr int stack_capacity = 61;
inline constexpr int concatenation_area_size = 240;
// The longest text of a string value the engine makes: a literal fills a
// formula of 241 characters but for its two quotation marks, and a joined
// text stops short of the concatenation area's 240 bytes.
inline constexpr int longest_string = 239;
inline constexpr std::uint8_t default_highest_addin_code = 0xCD;
inline constexpr int addin_entry_count = default_highest_addin_code - opcode::first_addin + 1;

// count of characters written, buffer (offset in the data block), capacity.
struct TextSink {
    std::uint16_t count;
    std::uint16_t buffer;
    std::uint16_t capacity;
};

// One add-in table entry: the handler reference and two bytes for the
// registering side. This engine registers none: every entry stays empty.
struct AddInEntry {
    std::uint32_t handler;
    std::uint16_t data;
};

// The host's cells: its reader (kalven_cell_reader) and the context it is
// called with; no reader, and references are NA.
struct CellSource {
    void (*reader)(void* context, std::uint16_t column, std::uint16_t row, kalven_cell* out);
    void* context;
};

// The values of one range's cells that are not empty, in walk order and in
// their packed form, for the list functions whose result depends on the
// order. The memory is the instance's own, outside its data block (a whole
// sheet's values are far more than 64 KB); it is kept from request to
// request and released with the instance.
struct RangeCells {
    std::uint64_t* values;
    std::uint32_t capacity;  // values it has room for
};

struct EvaluationState {
    StackValue stack[stack_capacity];
    std::int16_t stack_top;  // index of the top entry; -1 when empty
    const std::uint8_t* operand_pointer;
    // One past the last byte the running bytecode may occupy (the end of
    // the bytecode buffer), or null when the bytecode lies elsewhere.
    const std::uint8_t* operand_end;
    std::uint16_t current_column;
    std::uint16_t current_row;
    StringArea string_area;  // the instance's own: created with it, released with it
    TextSink sink;
    bool sink_attached;
    // list functions
    std::uint32_t item_count;
    std::uint64_t sum_of_squares;  // packed double
    std::uint64_t scratch_sum;     // packed double
    // concatenation and random numbers
    char concatenation_area[concatenation_area_size];
    std::uint16_t random_high;
    std::uint16_t random_low;
    // string collation: resource id of the active table (200, 201 or 202)
    std::uint16_t collation_table;
    // the handlers of the @functions (faithful in the initial data block)
    Functions function_mode;
    // cell and range references
    CellSource cells;
    RangeCells range_cells;
    // add-in functions
    std::uint8_t highest_addin_code;
    std::uint8_t addin_used[addin_entry_count];
    AddInEntry addin_table[addin_entry_count];
};

}  // namespace kalven
