// Bitmap files of the presentation manager: reading the 1.x format (12-byte
// information header, palette of three-byte entries) and the 2.x format
// (information header of 16 to 64 bytes, palette of four-byte entries),
// uncompressed, 1, 4 or 8 bits per pixel.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

namespace gathra {

struct PaletteEntry {
    std::uint8_t red;
    std::uint8_t green;
    std::uint8_t blue;
    friend bool operator==(const PaletteEntry&, const PaletteEntry&) = default;
};

struct BitmapImage {
    std::uint16_t width = 0;
    std::uint16_t height = 0;
    std::uint16_t bits_per_pixel = 0;
    std::uint32_t header_size = 0;      // 12 for the 1.x format
    std::vector<PaletteEntry> palette;  // 2 ^ bits_per_pixel entries
    std::vector<std::uint8_t> pixels;   // palette indices, width * height, top row first

    std::uint8_t pixel(int x, int y) const { return pixels[static_cast<std::size_t>(y) * width + x]; }
};

// Parses a whole bitmap file. Returns nothing for anything that is not such
// a file or does not fit in the bytes given: no "BM" mark, a header of
// another size, a compressed or unsupported pixel depth, a palette or rows
// that run past the end.
std::optional<BitmapImage> parse_bitmap_file(std::span<const std::uint8_t> bytes);

// The same picture at another size, nearest pixel; the size as it is when
// width or height is 0.
BitmapImage stretch_bitmap(const BitmapImage& image, std::uint16_t width, std::uint16_t height);

}  // namespace gathra
