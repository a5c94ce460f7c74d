/*
 * Asks the host's reader for cells and turns what it stores into the engine's packed values. A
 * cell passes through the same steps on each path: it is read, tested for empty, then packed, and
 * ends on the stack, in a CellContents or in the instance's range memory. That memory is shared by
 * the range readers, and each starts again at its first place, so a new result overwrites the one
 * before. The reader pointer is called without a test, so callers must first know that there is
 * one.
 */
#include "evaluator/cells.h"

#include <atomic>
#include <cstdlib>
#include <cstring>
#include <type_traits>

#include "base/bytecode.h"
#include "base/fatal_error.h"
#include "evaluator/stack.h"
#include "kalven/kalven.h"

namespace kalven {
namespace {

static_assert(std::is_same_v<decltype(CellSource::reader), kalven_cell_reader>,
              "the data block holds the reader as the interface declares it");

// As doubles these two are minus and plus infinity. packed_cell_number makes ERR of both
// infinities and of NaNs, so a number from the host cannot pass for NA or for the string mark
// below.
constexpr std::uint64_t packed_na = 0xFFF0'0000'0000'0000ULL;
constexpr std::uint64_t packed_err = 0x7FF0'0000'0000'0000ULL;
// A reference to no text (block handle 0, offset 0): it reads as the empty
// text.
constexpr std::uint64_t packed_string_without_text = 0x7FF0'0001'0000'0000ULL;
static_assert(unpack(packed_string_without_text) == string_value(FarReference{0, 0}));
static_assert(unpack(packed_na) == constants::na && unpack(packed_err) == constants::err);
static_assert(packed_cell_number(__builtin_inf()) == packed_err && packed_cell_number(-0.0) == 0);

// One count for the whole process, not one for each instance, hence atomic.
std::atomic<int> range_memory_refusals{0};

// The kind as the reader stored it, without reading the enumeration as one:
// a reader may store any number there.
unsigned kind_of(const kalven_cell& cell) {
    std::underlying_type_t<kalven_cell_kind> kind;
    static_assert(sizeof kind == sizeof cell.kind);
    std::memcpy(&kind, &cell.kind, sizeof kind);
    return static_cast<unsigned>(kind);
}

// A string the engine can hold: a text of at most 239 characters.
bool usable_text(const char* text) { return text != nullptr && ::strnlen(text, longest_string + 1) <= longest_string; }

// What the reader filled in, as a packed value; a string is checked, and its
// text left where it is.
std::uint64_t packed_value(const kalven_cell& cell) {
    // An empty cell must be sorted out before this call: its kind has no case here and would come
    // out as ERR.
    switch (kind_of(cell)) {
        case KALVEN_CELL_NUMBER:
            return packed_cell_number(cell.number);
        case KALVEN_CELL_STRING:
            return usable_text(cell.text) ? packed_string_without_text : packed_err;
        case KALVEN_CELL_NA:
            return packed_na;
        default:  // KALVEN_CELL_ERR, and what is no kind
            return packed_err;
    }
}

// Reads one cell: `out` starts empty for every call.
kalven_cell read(const CellSource& cells, std::uint16_t column, std::uint16_t row) {
    kalven_cell cell{KALVEN_CELL_EMPTY, 0.0, nullptr};
    // Rows count from 0 inside and from 1 for the reader, so row 0 is asked for as 1; the column
    // goes out unchanged. A reader that stores nothing leaves the cell empty.
    cells.reader(cells.context, column, static_cast<std::uint16_t>(row + 1), &cell);
    return cell;
}

bool is_empty(const kalven_cell& cell) { return kind_of(cell) == KALVEN_CELL_EMPTY; }

// Room for at least one more value, at most the range's cells in all.
void grow_range_cells(Instance& in, std::uint32_t cells_in_range) {
    RangeCells& memory = in.evaluation.range_cells;
    constexpr std::uint32_t first_capacity = 1024;
    // Doubles, but not past the range: for 3000 filled cells the capacity goes 1024, 2048, 3000.
    std::uint32_t capacity = memory.capacity == 0 ? first_capacity : memory.capacity * 2;
    if (capacity > cells_in_range) capacity = cells_in_range;
    // Still gives one more place when more values arrive than the caller announced.
    if (capacity <= memory.capacity) capacity = memory.capacity + 1;
    int refusals = range_memory_refusals.load(std::memory_order_relaxed);
    // Takes one refusal from the count. A failed exchange reloads `refusals`, and a successful one
    // leaves the old number in it, so above 0 afterwards means that this request is to be refused.
    while (refusals > 0 && !range_memory_refusals.compare_exchange_weak(refusals, refusals - 1)) {
    }
    void* values = refusals > 0 ? nullptr : std::realloc(memory.values, std::size_t{capacity} * sizeof(std::uint64_t));
    // Tested before anything is stored: a failed realloc leaves the old block alive, and the
    // instance must still own it.
    if (values == nullptr) fail_request(in, error::no_cell_memory);
    memory.values = static_cast<std::uint64_t*>(values);
    memory.capacity = capacity;
}

}  // namespace

bool resolve_cell(const Instance& in, std::uint16_t column_word, std::uint16_t row_word, std::uint16_t& column,
                  std::uint16_t& row) {
    // Both results are written even when the answer is false, so they may be used only after
    // testing it.
    column = resolve_column(column_word, in.evaluation.current_column);
    row = resolve_row(row_word, in.evaluation.current_row);
    return column <= last_column && row <= last_row;
}

void push_cell_value(Instance& in, std::uint16_t column, std::uint16_t row) {
    const kalven_cell cell = read(in.evaluation.cells, column, row);
    if (is_empty(cell)) {
        push(in, constants::zero);
        return;
    }
    const std::uint64_t packed = packed_value(cell);
    if (packed == packed_string_without_text) {
        push_string(in, cell.text);  // copied before the reader is called again
    } else {
        push(in, unpack(packed));
    }
}

CellContents read_cell(const Instance& in, std::uint16_t column, std::uint16_t row) {
    const kalven_cell cell = read(in.evaluation.cells, column, row);
    if (is_empty(cell)) return CellContents{true, 0, nullptr};
    const std::uint64_t packed = packed_value(cell);
    // A text of 240 characters is packed as ERR and comes with a null text, so callers that test
    // `text` don't take it for a string.
    return CellContents{false, packed, packed == packed_string_without_text ? cell.text : nullptr};
}

bool read_range_cell(const CellSource& cells, std::uint16_t column, std::uint16_t row, std::uint64_t& packed) {
    const kalven_cell cell = read(cells, column, row);
    // `packed` is left untouched here.
    if (is_empty(cell)) return false;
    packed = packed_value(cell);
    return true;
}

std::uint32_t count_range(Instance& in, CellRange r) {
    const CellSource cells = in.evaluation.cells;
    std::uint32_t count = 0;
    for (std::uint32_t column = r.first_column; column <= r.last_column; ++column) {
        for (std::uint32_t row = r.first_row; row <= r.last_row; ++row) {
            // Only the kind matters: an overlong string counts too, just as read_range stores an
            // ERR for it.
            count += is_empty(read(cells, static_cast<std::uint16_t>(column), static_cast<std::uint16_t>(row))) ? 0 : 1;
        }
    }
    return count;
}

std::span<const std::uint64_t> read_range(Instance& in, CellRange r) {
    const CellSource cells = in.evaluation.cells;
    // A reference, because growing may move the block: a copy would keep the old pointer.
    RangeCells& memory = in.evaluation.range_cells;
    const std::uint32_t cells_in_range = r.cell_count();
    std::uint32_t count = 0;
    for (std::uint32_t column = r.first_column; column <= r.last_column; ++column) {
        for (std::uint32_t row = r.first_row; row <= r.last_row; ++row) {
            const kalven_cell cell = read(cells, static_cast<std::uint16_t>(column), static_cast<std::uint16_t>(row));
            if (is_empty(cell)) continue;
            // Room is made only for filled cells: a column of 8192 rows with three entries needs
            // 1024 places. With none, and no memory yet, the result is an empty span.
            if (count == memory.capacity) grow_range_cells(in, cells_in_range);
            memory.values[count++] = packed_value(cell);
        }
    }
    return {memory.values, count};
}

void RangeValueList::add(std::uint64_t packed) {
    RangeCells& memory = in_.evaluation.range_cells;
    if (count_ == memory.capacity) grow_range_cells(in_, most_);
    memory.values[count_++] = packed;
}

std::span<const std::uint64_t> read_range_with_empty_cells(Instance& in, CellRange r) {
    RangeValueList list(in, r.cell_count());
    const CellSource cells = in.evaluation.cells;
    for (std::uint32_t column = r.first_column; column <= r.last_column; ++column) {
        for (std::uint32_t row = r.first_row; row <= r.last_row; ++row) {
            const kalven_cell cell = read(cells, static_cast<std::uint16_t>(column), static_cast<std::uint16_t>(row));
            // The 0 holds the place, so a value's index is its position in the walk: -100, empty,
            // 121 gives three values, where read_range would move 121 up to second.
            list.add(is_empty(cell) ? 0 : packed_value(cell));
        }
    }
    return list.values();
}

void release_range_cells(Instance& in) {
    std::free(in.evaluation.range_cells.values);
    // Cleared so that a second release frees null, which does nothing, and a later read starts
    // with a new block.
    in.evaluation.range_cells = RangeCells{nullptr, 0};
}

// Replaces what is left of an earlier count; 0 ends the refusals.
void refuse_next_range_memory(int count) { range_memory_refusals.store(count, std::memory_order_relaxed); }

}  // namespace kalven
