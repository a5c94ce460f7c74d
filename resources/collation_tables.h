// The three collation tables, held as resources of type 256: "NumbersLast"
// (200), "NumbersFirst" (201) and "ASCII" (202). Each resource is 1056
// bytes: a 512-byte executable-style header, then the 544-byte table that
// the string comparison reads: 256 little-endian signed 16-bit entries, one
// per byte value, and the 32-byte replacement area.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>

namespace kalven {

inline constexpr std::uint16_t collation_resource_type = 256;
inline constexpr std::uint16_t collation_numbers_last = 200;
inline constexpr std::uint16_t collation_numbers_first = 201;
inline constexpr std::uint16_t collation_ascii = 202;

inline constexpr std::size_t collation_resource_size = 1056;
inline constexpr std::size_t collation_header_size = 512;
inline constexpr std::size_t collation_table_size = collation_resource_size - collation_header_size;
inline constexpr std::size_t collation_replacement_area = 512;  // offset in the table

// An entry -w gives its byte the weight w; the end mark belongs to byte 0;
// a positive entry is the table offset of a zero-ended replacement sequence.
inline constexpr std::int16_t collation_end_mark = -32768;

// The whole resource of the given type and id, or an empty span when the
// library holds no such resource.
std::span<const std::uint8_t> find_collation_resource(std::uint16_t type, std::uint16_t id);

}  // namespace kalven
