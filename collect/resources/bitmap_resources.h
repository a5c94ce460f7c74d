// GATHRA's bitmap resources: the bytes of each bitmap file, built into the
// library and found by resource id.
#pragma once

#include <cstdint>
#include <span>

namespace gathra {

// The three handout layout pictures.
inline constexpr std::uint16_t layout_bitmap_one_per_page = 8500;    // 25 x 30
inline constexpr std::uint16_t layout_bitmap_three_per_page = 8501;  // 25 x 30
inline constexpr std::uint16_t layout_bitmap_two_per_page = 8502;    // 30 x 25

// The bytes of bitmap resource `id` as its file holds them; empty when the
// library has no bitmap of that id.
std::span<const std::uint8_t> find_bitmap_resource(std::uint16_t id);

}  // namespace gathra
