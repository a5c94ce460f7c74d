/*
 * Finds ranges by cell through a hash map of buckets keyed by size class and position. insert and
 * erase derive the same bucket from the same rectangle, and keep classes_ down to the classes in
 * use, which are what a lookup walks.
 */
#include "sheet/range_index.h"

#include <algorithm>
#include <bit>

namespace kalven::sheet {

// Width 3 (columns 2 to 4) has bit width 2, so class 1.
std::uint8_t RangeIndex::size_class_of(const CellRange& range) {
    const unsigned width = range.last_column - range.first_column + 1u;
    const unsigned height = range.last_row - range.first_row + 1u;
    const int column_class = std::bit_width(width) - 1;
    const int row_class = std::bit_width(height) - 1;
    static_assert(column_classes <= 16 && row_classes <= 16, "a size class is two nibbles");
    return static_cast<std::uint8_t>(column_class << 4 | row_class);
}

std::uint32_t RangeIndex::bucket_of(const CellRange& range) {
    const std::uint8_t size_class = size_class_of(range);
    return bucket_key(size_class, range.first_column >> ((size_class >> 4) + 1),
                      range.first_row >> ((size_class & 0xF) + 1));
}

void RangeIndex::insert(Id id, const CellRange& range) {
    buckets_[bucket_of(range)].push_back(Entry{id, range});
    const std::uint8_t size_class = size_class_of(range);
    if (class_sizes_[size_class]++ == 0) classes_.push_back(size_class);
}

void RangeIndex::erase(Id id, const CellRange& range) {
    // The range must be the one given to insert, since it alone picks the bucket; an unknown entry
    // is left alone.
    const auto found = buckets_.find(bucket_of(range));
    if (found == buckets_.end()) return;
    std::vector<Entry>& entries = found->second;
    const auto entry = std::find_if(entries.begin(), entries.end(), [id](const Entry& e) { return e.id == id; });
    if (entry == entries.end()) return;
    *entry = entries.back();
    // The last entry has filled the gap, so order within a bucket is not kept.
    entries.pop_back();
    if (entries.empty()) buckets_.erase(found);
    const std::uint8_t size_class = size_class_of(range);
    if (--class_sizes_[size_class] == 0) std::erase(classes_, size_class);
}

}  // namespace kalven::sheet
