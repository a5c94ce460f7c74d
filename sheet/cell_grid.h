// The sheet's coordinates and a grid of per-cell records over its 256
// columns and 8192 rows, allocated a block of one column's 256 rows at a
// time when a cell of the block is first written, so that a sparse sheet
// costs little and a full one costs its records and one pointer a block.
#pragma once

#include <array>
#include <cstdint>
#include <memory>

#include "base/bytecode.h"

namespace kalven::sheet {

inline constexpr std::uint32_t column_count = last_column + 1;
inline constexpr std::uint32_t row_count = last_row + 1;
inline constexpr std::uint32_t cell_count = column_count * row_count;

// A cell in column-major order: the column in the high bits, the row (from
// 0) in the low 13, so a column's cells are consecutive.
using CellIndex = std::uint32_t;
inline constexpr int row_bits = 13;

constexpr CellIndex cell_index(std::uint16_t column, std::uint16_t row) {
    return (CellIndex{column} << row_bits) | row;
}
constexpr std::uint16_t column_of(CellIndex cell) { return static_cast<std::uint16_t>(cell >> row_bits); }
constexpr std::uint16_t row_of(CellIndex cell) { return static_cast<std::uint16_t>(cell & row_mask); }

inline constexpr int block_row_bits = 8;
inline constexpr std::uint32_t block_rows = 1u << block_row_bits;
inline constexpr std::uint32_t block_count = cell_count / block_rows;

// Block is a struct of arrays of block_rows entries each, value-initialised
// (every record zero) when it is made.
template <typename Block>
class CellGrid {
public:
    // The block that holds the cell, or null when none was made.
    const Block* find(CellIndex cell) const { return blocks_[cell >> block_row_bits].get(); }
    Block* find(CellIndex cell) { return blocks_[cell >> block_row_bits].get(); }
    // The block that holds the cell, made when there is none.
    Block& at(CellIndex cell) {
        std::unique_ptr<Block>& block = blocks_[cell >> block_row_bits];
        if (!block) block = std::make_unique<Block>();
        return *block;
    }
    static constexpr std::uint32_t slot(CellIndex cell) { return cell & (block_rows - 1); }

    std::size_t allocated_bytes() const {
        std::size_t blocks = 0;
        for (const auto& block : blocks_) blocks += block ? 1 : 0;
        return sizeof blocks_ + blocks * sizeof(Block);
    }

private:
    std::array<std::unique_ptr<Block>, block_count> blocks_;
};

}  // namespace kalven::sheet
