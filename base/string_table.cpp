#include "base/string_table.h"

#include <algorithm>
#include <array>
#include <iterator>

#include "base/functions.h"

namespace kalven {
namespace {

// The words and names other than the functions'.
constexpr StringResource word_rows[] = {
    {0, " "},   {1, "SortOrder"}, {2, "NumbersLast"}, {3, "NumbersFirst"}, {4, "ASCII"},    {5, "ERR "},
    {6, "NA "}, {7, "ERR"},       {1024, "#AND#"},    {1025, "#OR#"},      {1026, "#NOT#"},
};

// Function names take ids 1027 upwards, one per function code from 0x1F in
// code order, from the function list; 1110 ("@APP(") belongs to code 0x72,
// whose name is never loaded.
constexpr std::array<StringResource, std::size(word_rows) + function_count> table = [] {
    std::array<StringResource, std::size(word_rows) + function_count> rows{};
    std::size_t n = 0;
    for (const StringResource& r : word_rows) rows[n++] = r;
    for (int i = 0; i < function_count; ++i) rows[n++] = {function_name_id(i), function_row(i).name};
    return rows;
}();

static_assert(std::is_sorted(table.begin(), table.end(),
                             [](const StringResource& a, const StringResource& b) { return a.id < b.id; }));
static_assert(table[std::size(word_rows)].id == string_id::first_function_name &&
              table.back().id == string_id::first_function_name + (opcode::last_function - opcode::first_function));

}  // namespace

std::span<const StringResource> string_table() { return table; }

std::string_view find_string(std::uint16_t id) {
    auto it = std::lower_bound(table.begin(), table.end(), id,
                               [](const StringResource& r, std::uint16_t key) { return r.id < key; });
    return it != table.end() && it->id == id ? it->text : std::string_view{};
}

}  // namespace kalven
