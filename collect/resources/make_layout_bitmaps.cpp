// Draws GATHRA's three handout layout pictures and writes them as bitmap
// files of the presentation manager's 1.x format: a 14-byte file header
// ("BM", file size, hot spot, offset of the bits), the 12-byte information
// header (width, height, 1 plane, 4 bits per pixel), 16 palette entries of
// three bytes (blue, green, red), then the rows from the bottom up, each
// padded to a multiple of four bytes, two pixels to a byte, high nibble first.
//
//     make_layout_bitmaps DIRECTORY
//
// writes DIRECTORY/layout-8500.bmp, layout-8501.bmp and layout-8502.bmp.
// The files are committed; run this only to redraw them.
#include <array>
#include <cstdint>
#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

namespace {

// The sixteen colours, in palette order.
constexpr std::array<std::array<std::uint8_t, 3>, 16> palette_rgb{{
    {0, 0, 0},
    {0, 0, 128},
    {0, 128, 0},
    {0, 128, 128},
    {128, 0, 0},
    {128, 0, 128},
    {128, 128, 0},
    {192, 192, 192},
    {128, 128, 128},
    {0, 0, 255},
    {0, 255, 0},
    {0, 255, 255},
    {255, 0, 0},
    {255, 0, 255},
    {255, 255, 0},
    {255, 255, 255},
}};

constexpr std::uint8_t black = 0;
constexpr std::uint8_t dark_blue = 1;
constexpr std::uint8_t dark_grey = 8;
constexpr std::uint8_t cyan = 11;
constexpr std::uint8_t white = 15;

// A picture drawn from the top left; rows are turned over when written.
class Canvas {
public:
    Canvas(int width, int height) : width_(width), height_(height), pixels_(width * height, white) {}

    void fill(int left, int top, int right, int bottom, std::uint8_t colour) {
        for (int y = top; y <= bottom; ++y)
            for (int x = left; x <= right; ++x) pixels_[y * width_ + x] = colour;
    }
    void frame(int left, int top, int right, int bottom, std::uint8_t colour) {
        fill(left, top, right, top, colour);
        fill(left, bottom, right, bottom, colour);
        fill(left, top, left, bottom, colour);
        fill(right, top, right, bottom, colour);
    }
    // A slide: a dark blue frame filled with cyan.
    void slide(int left, int top, int right, int bottom) {
        fill(left, top, right, bottom, cyan);
        frame(left, top, right, bottom, dark_blue);
    }
    void text_line(int left, int right, int y) { fill(left, y, right, y, dark_grey); }
    // The page: white with a black edge.
    void page() { frame(0, 0, width_ - 1, height_ - 1, black); }

    std::vector<std::uint8_t> bitmap_file() const;

private:
    int width_;
    int height_;
    std::vector<std::uint8_t> pixels_;
};

void put16(std::vector<std::uint8_t>& out, unsigned v) {
    out.push_back(static_cast<std::uint8_t>(v & 0xFF));
    out.push_back(static_cast<std::uint8_t>((v >> 8) & 0xFF));
}
void put32(std::vector<std::uint8_t>& out, unsigned v) {
    put16(out, v & 0xFFFF);
    put16(out, v >> 16);
}

std::vector<std::uint8_t> Canvas::bitmap_file() const {
    const unsigned row_bytes = ((static_cast<unsigned>(width_) * 4 + 31) / 32) * 4;
    const unsigned bits_offset = 14 + 12 + 16 * 3;
    const unsigned file_size = bits_offset + row_bytes * static_cast<unsigned>(height_);
    std::vector<std::uint8_t> out;
    out.push_back('B');
    out.push_back('M');
    put32(out, file_size);
    put16(out, 0);  // hot spot x
    put16(out, 0);  // hot spot y
    put32(out, bits_offset);
    put32(out, 12);  // size of the information header
    put16(out, static_cast<unsigned>(width_));
    put16(out, static_cast<unsigned>(height_));
    put16(out, 1);  // planes
    put16(out, 4);  // bits per pixel
    for (const auto& rgb : palette_rgb) {
        out.push_back(rgb[2]);
        out.push_back(rgb[1]);
        out.push_back(rgb[0]);
    }
    for (int y = height_ - 1; y >= 0; --y) {
        std::vector<std::uint8_t> row(row_bytes, 0);
        for (int x = 0; x < width_; ++x) {
            const std::uint8_t p = pixels_[y * width_ + x];
            row[x / 2] |= (x % 2 == 0) ? static_cast<std::uint8_t>(p << 4) : p;
        }
        out.insert(out.end(), row.begin(), row.end());
    }
    return out;
}

// Layout 1: an upright page with one slide and lines of text below it.
Canvas one_per_page() {
    Canvas c(25, 30);
    c.page();
    c.slide(4, 3, 20, 14);
    for (int y = 18; y <= 26; y += 3) c.text_line(4, 20, y);
    c.text_line(4, 13, 27);
    return c;
}

// Layout 2: an upright page with three small slides, each with lines of
// text to its right.
Canvas three_per_page() {
    Canvas c(25, 30);
    c.page();
    for (int top : {3, 12, 21}) {
        c.slide(3, top, 11, top + 6);
        c.text_line(14, 21, top + 1);
        c.text_line(14, 21, top + 3);
        c.text_line(14, 19, top + 5);
    }
    return c;
}

// Layout 3: a wide page with two slides side by side and lines of text
// below them.
Canvas two_per_page() {
    Canvas c(30, 25);
    c.page();
    for (int left : {3, 16}) {
        c.slide(left, 3, left + 10, 11);
        c.text_line(left, left + 10, 15);
        c.text_line(left, left + 10, 18);
        c.text_line(left, left + 6, 21);
    }
    return c;
}

bool write_file(const std::string& path, const std::vector<std::uint8_t>& bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    return static_cast<bool>(out);
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "Usage: make_layout_bitmaps DIRECTORY\n");
        return 2;
    }
    const std::string dir = argv[1];
    const bool ok = write_file(dir + "/layout-8500.bmp", one_per_page().bitmap_file()) &&
                    write_file(dir + "/layout-8501.bmp", three_per_page().bitmap_file()) &&
                    write_file(dir + "/layout-8502.bmp", two_per_page().bitmap_file());
    if (!ok) {
        std::fprintf(stderr, "make_layout_bitmaps: cannot write into %s\n", dir.c_str());
        return 1;
    }
    return 0;
}
