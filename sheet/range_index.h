// The interval index of the ranges formulas read: each rectangle is one
// entry, found by any cell it holds.
//
// A rectangle of width w and height h belongs to the size class
// (floor(log2 w), floor(log2 h)) and, within it, to the bucket of its first
// corner's column and row divided by twice the class's least width and
// height. A cell can lie only in rectangles whose bucket is its own or the
// one before it in each direction, so a lookup visits at most four buckets
// of each class that holds any rectangle, and a rectangle of the whole
// sheet costs one entry like a rectangle of two cells.
#pragma once

#include <array>
#include <cstdint>
#include <unordered_map>
#include <vector>

#include "evaluator/cells.h"

namespace kalven::sheet {

class RangeIndex {
public:
    using Id = std::uint32_t;

    void insert(Id id, const CellRange& range);
    void erase(Id id, const CellRange& range);
    bool empty() const { return classes_.empty(); }

    // Calls visit(id) for each rectangle that holds the cell.
    template <typename Visit>
    void visit_containing(std::uint16_t column, std::uint16_t row, Visit visit) const {
        for (const std::uint8_t size_class : classes_) {
            const int column_class = size_class >> 4;
            const int row_class = size_class & 0xF;
            const int column_bucket = column >> (column_class + 1);
            const int row_bucket = row >> (row_class + 1);
            for (int c = column_bucket - 1; c <= column_bucket; ++c) {
                if (c < 0) continue;
                for (int r = row_bucket - 1; r <= row_bucket; ++r) {
                    if (r < 0) continue;
                    const auto found = buckets_.find(bucket_key(size_class, c, r));
                    if (found == buckets_.end()) continue;
                    for (const Entry& entry : found->second) {
                        const CellRange& g = entry.range;
                        if (column >= g.first_column && column <= g.last_column && row >= g.first_row &&
                            row <= g.last_row) {
                            visit(entry.id);
                        }
                    }
                }
            }
        }
    }

private:
    struct Entry {
        Id id;
        CellRange range;
    };

    static constexpr int column_classes = 9;  // widths 1 to 256
    static constexpr int row_classes = 14;    // heights 1 to 8192

    static std::uint8_t size_class_of(const CellRange& range);
    static constexpr std::uint32_t bucket_key(std::uint8_t size_class, int column_bucket, int row_bucket) {
        return (std::uint32_t{size_class} << 24) | (static_cast<std::uint32_t>(column_bucket) << 16) |
               static_cast<std::uint32_t>(row_bucket);
    }
    static std::uint32_t bucket_of(const CellRange& range);

    std::unordered_map<std::uint32_t, std::vector<Entry>> buckets_;
    std::array<std::uint32_t, 256> class_sizes_{};  // rectangles of each size class
    std::vector<std::uint8_t> classes_;             // the size classes that hold any
};

}  // namespace kalven::sheet
