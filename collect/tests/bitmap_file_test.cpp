#include "collect/platform/common/bitmap_file.h"

#include <gtest/gtest.h>

#include <array>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "collect/resources/bitmap_resources.h"

namespace gathra {
namespace {

struct LayoutPicture {
    std::uint16_t id;
    const char* file;
    std::uint16_t width;
    std::uint16_t height;
};

constexpr std::array<LayoutPicture, 3> layout_pictures{{
    {8500, "layout-8500.bmp", 25, 30},
    {8501, "layout-8501.bmp", 25, 30},
    {8502, "layout-8502.bmp", 30, 25},
}};

std::vector<std::uint8_t> file_bytes(const std::string& name) {
    std::ifstream in(std::string(GATHRA_RESOURCES_DIR) + "/" + name, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
}

std::uint32_t le32(const std::vector<std::uint8_t>& b, std::size_t at) {
    return b[at] | (b[at + 1] << 8) | (b[at + 2] << 16) | (static_cast<std::uint32_t>(b[at + 3]) << 24);
}

// A case is shown by its resource id: its bytes, a pointer among them,
// would change the test's name from build to build.
void PrintTo(const LayoutPicture& picture, std::ostream* os) { *os << picture.id; }

class LayoutPictureTest : public ::testing::TestWithParam<LayoutPicture> {};

TEST_P(LayoutPictureTest, FileHasTheOs2OneXLayout) {
    const LayoutPicture& p = GetParam();
    const std::vector<std::uint8_t> bytes = file_bytes(p.file);
    ASSERT_GE(bytes.size(), 74u);
    EXPECT_EQ(bytes[0], 'B');
    EXPECT_EQ(bytes[1], 'M');
    const std::uint32_t row_bytes = ((p.width * 4u + 31) / 32) * 4;
    EXPECT_EQ(le32(bytes, 2), bytes.size());
    EXPECT_EQ(bytes.size(), 74u + row_bytes * p.height);
    EXPECT_EQ(le32(bytes, 10), 74u);  // 14 + 12 + 16 * 3
    EXPECT_EQ(le32(bytes, 14), 12u);
    EXPECT_EQ(bytes[18] | (bytes[19] << 8), p.width);
    EXPECT_EQ(bytes[20] | (bytes[21] << 8), p.height);
    EXPECT_EQ(bytes[22] | (bytes[23] << 8), 1);  // planes
    EXPECT_EQ(bytes[24] | (bytes[25] << 8), 4);  // bits per pixel
}

TEST_P(LayoutPictureTest, EmbeddedResourceIsTheFile) {
    const LayoutPicture& p = GetParam();
    const std::span<const std::uint8_t> embedded = find_bitmap_resource(p.id);
    const std::vector<std::uint8_t> bytes = file_bytes(p.file);
    EXPECT_EQ(std::vector<std::uint8_t>(embedded.begin(), embedded.end()), bytes);
}

TEST_P(LayoutPictureTest, ParsesBack) {
    const LayoutPicture& p = GetParam();
    const std::optional<BitmapImage> image = parse_bitmap_file(find_bitmap_resource(p.id));
    ASSERT_TRUE(image);
    EXPECT_EQ(image->width, p.width);
    EXPECT_EQ(image->height, p.height);
    EXPECT_EQ(image->bits_per_pixel, 4);
    EXPECT_EQ(image->header_size, 12u);
    ASSERT_EQ(image->palette.size(), 16u);
    EXPECT_EQ(image->palette[0], (PaletteEntry{0, 0, 0}));
    EXPECT_EQ(image->palette[1], (PaletteEntry{0, 0, 128}));
    EXPECT_EQ(image->palette[7], (PaletteEntry{192, 192, 192}));
    EXPECT_EQ(image->palette[11], (PaletteEntry{0, 255, 255}));
    EXPECT_EQ(image->palette[15], (PaletteEntry{255, 255, 255}));
    // A page: a black edge around white, and at least one slide (dark blue
    // frame) and one line of text (dark grey) on it.
    EXPECT_EQ(image->pixel(0, 0), 0);
    EXPECT_EQ(image->pixel(p.width - 1, p.height - 1), 0);
    EXPECT_EQ(image->pixel(1, 1), 15);
    int slide = 0, text = 0;
    for (std::uint8_t px : image->pixels) {
        slide += px == 1;
        text += px == 8;
    }
    EXPECT_GT(slide, 0);
    EXPECT_GT(text, 0);
}

INSTANTIATE_TEST_SUITE_P(Layouts, LayoutPictureTest, ::testing::ValuesIn(layout_pictures),
                         [](const auto& info) { return "Bitmap" + std::to_string(info.param.id); });

TEST(BitmapFile, UnknownResourceIsEmpty) { EXPECT_TRUE(find_bitmap_resource(8503).empty()); }

TEST(BitmapFile, SlideLiesWhereEachLayoutDrawsIt) {
    // Layout 1: one slide across the top half; layout 3: two slides side by side.
    const auto one = parse_bitmap_file(find_bitmap_resource(8500));
    const auto two = parse_bitmap_file(find_bitmap_resource(8502));
    ASSERT_TRUE(one && two);
    EXPECT_EQ(one->pixel(4, 3), 1);
    EXPECT_EQ(one->pixel(12, 8), 11);
    EXPECT_EQ(one->pixel(12, 18), 8);
    EXPECT_EQ(two->pixel(3, 3), 1);
    EXPECT_EQ(two->pixel(16, 3), 1);
    EXPECT_EQ(two->pixel(14, 7), 15);
}

// Damaged files: each is a valid layout file with one change.
struct Damage {
    const char* name;
    std::size_t at;  // byte to change, or the length to cut to when cut
    std::uint8_t value;
    bool cut;
};

constexpr std::array<Damage, 9> damages{{
    {"no BM mark", 0, 'X', false},
    {"header of 13 bytes", 14, 13, false},
    {"two planes", 22, 2, false},
    {"24 bits per pixel", 24, 24, false},
    {"zero width", 18, 0, false},
    {"bits offset past the end", 11, 0x40, false},
    {"cut in the palette", 40, 0, true},
    {"cut in the rows", 300, 0, true},
    {"cut in the header", 16, 0, true},
}};

TEST(BitmapFile, DamagedFilesAreRefused) {
    const std::vector<std::uint8_t> good = file_bytes("layout-8500.bmp");
    for (const Damage& d : damages) {
        std::vector<std::uint8_t> bad = good;
        if (d.cut)
            bad.resize(d.at);
        else
            bad[d.at] = d.value;
        EXPECT_FALSE(parse_bitmap_file(bad)) << d.name;
    }
    EXPECT_FALSE(parse_bitmap_file({}));
}

TEST(BitmapFile, ReadsTheTwoXFormat) {
    // 2 x 2 pixels, 1 bit per pixel, 40-byte header, two four-byte palette entries.
    std::vector<std::uint8_t> f = {
        'B',  'M', 70, 0, 0,    0,    0,    0, 0, 0, 62, 0, 0, 0,        // file header
        40,   0,   0,  0, 2,    0,    0,    0, 2, 0, 0,  0, 1, 0, 1, 0,  // size, cx, cy, planes, bits
        0,    0,   0,  0, 8,    0,    0,    0, 0, 0, 0,  0, 0, 0, 0, 0,  // compression, image size ...
        0,    0,   0,  0, 0,    0,    0,    0,                           // colours used, important
        0,    0,   0,  0, 0xFF, 0x80, 0x00, 0,                           // black, (0, 128, 255)
        0x40, 0,   0,  0,                                                // bottom row: 0 1
        0x80, 0,   0,  0};                                               // top row: 1 0
    const auto image = parse_bitmap_file(f);
    ASSERT_TRUE(image);
    EXPECT_EQ(image->header_size, 40u);
    EXPECT_EQ(image->palette[1], (PaletteEntry{0, 128, 255}));
    EXPECT_EQ(image->pixel(0, 0), 1);
    EXPECT_EQ(image->pixel(1, 0), 0);
    EXPECT_EQ(image->pixel(0, 1), 0);
    EXPECT_EQ(image->pixel(1, 1), 1);
}

TEST(BitmapFile, StretchesToTheSizeAsked) {
    const auto image = parse_bitmap_file(find_bitmap_resource(8502));
    ASSERT_TRUE(image);
    const BitmapImage big = stretch_bitmap(*image, 60, 50);
    EXPECT_EQ(big.width, 60);
    EXPECT_EQ(big.height, 50);
    EXPECT_EQ(big.pixel(7, 7), image->pixel(3, 3));
    EXPECT_EQ(stretch_bitmap(*image, 0, 0).width, 30);
}

}  // namespace
}  // namespace gathra
