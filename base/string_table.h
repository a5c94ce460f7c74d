// The library's string table: the result words, the collation and profile
// names, the operator words and the function names, by string id.
#pragma once

#include <cstdint>
#include <span>
#include <string_view>

namespace kalven {

struct StringResource {
    std::uint16_t id;
    std::string_view text;
};

// The entries in ascending id order.
std::span<const StringResource> string_table();

// The text of string `id`, or an empty view when there is none.
std::string_view find_string(std::uint16_t id);

namespace string_id {
inline constexpr std::uint16_t sort_order_key = 1;
inline constexpr std::uint16_t numbers_last = 2;
inline constexpr std::uint16_t numbers_first = 3;
inline constexpr std::uint16_t ascii = 4;
inline constexpr std::uint16_t err_text = 5;
inline constexpr std::uint16_t na_text = 6;
inline constexpr std::uint16_t error_word = 7;
inline constexpr std::uint16_t first_operator_word = 1024;
inline constexpr std::uint16_t first_function_name = 1027;
}  // namespace string_id

}  // namespace kalven
