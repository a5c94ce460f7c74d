// The table of an instance's range names: looked up by the reference
// reader, changed by kalven_define_name, released with the instance.
#pragma once

#include <cstddef>
#include <string_view>
#include <vector>

#include "base/range_names.h"

namespace kalven {

struct Instance;

struct RangeNames {
    std::vector<RangeName> entries;  // in the order of their texts
};

// A text that may be a range name: 1 to 15 letters, digits and "_", not
// beginning with a digit (it would be read as a number) nor with one or two
// letters followed by a digit (it would be read as a cell address).
bool is_range_name(std::string_view text);

// True when the text at `text` begins like a cell address: an optional
// "$", one or two letters, an optional "$", a digit.
bool begins_cell_address(const char* text);

// The name the word at `text` is (the longest run of letters, digits and
// "_" there, compared in any case), with the run's length; null when the
// instance has no such name or the text begins like a cell address.
const RangeName* find_range_name(const Instance& in, const char* text, std::size_t& length);

// Defines the name (is_range_name must hold) for the reference, or
// redefines it. May throw std::bad_alloc, changing nothing.
void define_range_name(Instance& in, std::string_view name, const ReferenceRecord& reference);
// Removes the name; false when there is none.
bool remove_range_name(Instance& in, std::string_view name);

// Reads a whole text as a cell or range address, as a formula writes one
// ("B7", "$A$1..A12", "b7"), into `reference` with every word absolute.
// False when the text is anything else. Uses the work buffer and the
// compiler's reference record.
bool read_absolute_reference(Instance& in, const char* text, ReferenceRecord& reference);

// Releases the table (when the instance is released).
void release_range_names(Instance& in);

}  // namespace kalven
