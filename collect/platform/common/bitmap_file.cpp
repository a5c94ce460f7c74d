/*
 * Decodes a bitmap file into one palette index per pixel, top row first, and resizes such images.
 * The parser brings both header forms to the same few values, then checks each range against the
 * file's size before reading from it. Stretching works on the decoded indices, so the palette
 * carries over unchanged.
 */
#include "collect/platform/common/bitmap_file.h"

namespace gathra {
namespace {

constexpr std::size_t file_header_size = 14;
constexpr std::uint32_t os2_1x_header_size = 12;
constexpr std::uint32_t os2_2x_min_header_size = 16;
constexpr std::uint32_t os2_2x_max_header_size = 64;

// Little-endian, the low byte first: 34 12 reads as 0x1234. The caller must have checked that the
// bytes exist.
std::uint32_t read16(std::span<const std::uint8_t> b, std::size_t at) {
    return static_cast<std::uint32_t>(b[at]) | (static_cast<std::uint32_t>(b[at + 1]) << 8);
}
std::uint32_t read32(std::span<const std::uint8_t> b, std::size_t at) {
    return read16(b, at) | (read16(b, at + 2) << 16);
}

}  // namespace

std::optional<BitmapImage> parse_bitmap_file(std::span<const std::uint8_t> bytes) {
    // The 4 extra bytes cover the header size at offset 14, which is read before the header's
    // length is known.
    if (bytes.size() < file_header_size + 4 || bytes[0] != 'B' || bytes[1] != 'M') return std::nullopt;
    const std::uint32_t bits_offset = read32(bytes, 10);
    const std::uint32_t header_size = read32(bytes, file_header_size);
    if (header_size != os2_1x_header_size &&
        (header_size < os2_2x_min_header_size || header_size > os2_2x_max_header_size))
        return std::nullopt;
    if (bytes.size() < file_header_size + header_size) return std::nullopt;

    const std::size_t h = file_header_size;
    std::uint32_t width, height, planes, bit_count, compression = 0, colours_used = 0;
    std::size_t palette_entry_size;
    if (header_size == os2_1x_header_size) {
        width = read16(bytes, h + 4);
        height = read16(bytes, h + 6);
        planes = read16(bytes, h + 8);
        bit_count = read16(bytes, h + 10);
        palette_entry_size = 3;
    } else {
        width = read32(bytes, h + 4);
        height = read32(bytes, h + 8);
        planes = read16(bytes, h + 12);
        bit_count = read16(bytes, h + 14);
        // A shorter header ends before these fields. Their default of 0 then stands for
        // uncompressed rows and a full palette.
        if (header_size >= 20) compression = read32(bytes, h + 16);
        if (header_size >= 36) colours_used = read32(bytes, h + 32);
        palette_entry_size = 4;
    }
    if (planes != 1 || compression != 0) return std::nullopt;
    if (bit_count != 1 && bit_count != 4 && bit_count != 8) return std::nullopt;
    // The upper limit lets both sizes fit the 16-bit members of the image.
    if (width == 0 || height == 0 || width > 0xFFFF || height > 0xFFFF) return std::nullopt;

    const std::uint32_t full_palette = 1u << bit_count;
    // A count of 0, or one not below the full size, means a full palette. With 4 bits and 10
    // colours used, 10 entries are read and the other 6 stay black.
    const std::uint32_t palette_count = colours_used != 0 && colours_used < full_palette ? colours_used : full_palette;
    const std::size_t palette_at = h + header_size;
    if (bytes.size() < palette_at + palette_count * palette_entry_size) return std::nullopt;

    BitmapImage image;
    image.width = static_cast<std::uint16_t>(width);
    image.height = static_cast<std::uint16_t>(height);
    image.bits_per_pixel = static_cast<std::uint16_t>(bit_count);
    image.header_size = header_size;
    image.palette.resize(full_palette, PaletteEntry{0, 0, 0});
    for (std::uint32_t i = 0; i < palette_count; ++i) {
        const std::size_t at = palette_at + i * palette_entry_size;
        // The file stores blue, green, red; a fourth byte, where there is one, is skipped.
        image.palette[i] = PaletteEntry{bytes[at + 2], bytes[at + 1], bytes[at]};
    }

    // Rows are stored from the bottom up, each padded to four bytes.
    const std::size_t row_bytes = ((static_cast<std::size_t>(width) * bit_count + 31) / 32) * 4;
    // The offset is compared with the size before the subtraction, which would wrap otherwise, and
    // dividing avoids a large product. A row of 25 pixels at 4 bits takes 100 bits, padded to 16
    // bytes.
    if (bits_offset < palette_at || bits_offset > bytes.size() || (bytes.size() - bits_offset) / row_bytes < height)
        return std::nullopt;
    image.pixels.resize(static_cast<std::size_t>(width) * height);
    const unsigned per_byte = 8 / bit_count;
    const std::uint8_t mask = static_cast<std::uint8_t>((1u << bit_count) - 1);
    for (std::uint32_t row = 0; row < height; ++row) {
        const std::size_t at = bits_offset + row * row_bytes;
        // The first stored row is the bottom one, so it lands at y = height - 1.
        const std::uint32_t y = height - 1 - row;
        for (std::uint32_t x = 0; x < width; ++x) {
            const std::uint8_t byte = bytes[at + x / per_byte];
            // The leftmost pixel sits in the highest bits: at 4 bits, x = 0 shifts by 4 and x = 1
            // by 0.
            const unsigned shift = 8 - bit_count * (x % per_byte + 1);
            std::uint8_t index = static_cast<std::uint8_t>((byte >> shift) & mask);
            // An index past the entries the file supplied falls back to colour 0.
            if (index >= palette_count) index = 0;
            image.pixels[static_cast<std::size_t>(y) * width + x] = index;
        }
    }
    return image;
}

BitmapImage stretch_bitmap(const BitmapImage& image, std::uint16_t width, std::uint16_t height) {
    // Returning here for a zero size also keeps the divisions below from dividing by zero.
    if (width == 0 || height == 0 || (width == image.width && height == image.height)) return image;
    BitmapImage out = image;
    out.width = width;
    out.height = height;
    out.pixels.assign(static_cast<std::size_t>(width) * height, 0);
    // Multiplying before dividing keeps the fraction: from 25 to 50 pixels wide, x = 49 takes
    // source column 24, the last one.
    for (std::uint32_t y = 0; y < height; ++y)
        for (std::uint32_t x = 0; x < width; ++x)
            out.pixels[static_cast<std::size_t>(y) * width + x] =
                image.pixel(static_cast<int>(x * image.width / width), static_cast<int>(y * image.height / height));
    return out;
}

}  // namespace gathra
