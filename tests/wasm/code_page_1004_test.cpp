// The code page 1004 table of the JavaScript package gives, byte for byte,
// the conversion of glibc's iconv ("IBM1004"), which the kalven command
// uses: in both directions, over every character of the Basic Multilingual
// Plane.
#include <gtest/gtest.h>
#include <iconv.h>

#include <cstdint>
#include <cstdio>

#include "wasm/code_page_1004.h"

namespace {

using kalven::wasm::code_page_1004;
using kalven::wasm::undefined_character;

class Converter {
public:
    Converter(const char* to, const char* from) : cd_(iconv_open(to, from)) {}
    ~Converter() {
        if (ok()) iconv_close(cd_);
    }
    bool ok() const { return cd_ != reinterpret_cast<iconv_t>(-1); }

    // Converts `size` bytes into `out`; the bytes written, or -1 when iconv
    // refuses the input.
    int convert(const void* in, std::size_t size, void* out, std::size_t room) {
        iconv(cd_, nullptr, nullptr, nullptr, nullptr);
        char* from = static_cast<char*>(const_cast<void*>(in));
        char* to = static_cast<char*>(out);
        std::size_t left = size, space = room;
        if (iconv(cd_, &from, &left, &to, &space) == static_cast<std::size_t>(-1) || left != 0) return -1;
        return static_cast<int>(room - space);
    }

private:
    iconv_t cd_;
};

TEST(CodePage1004, EveryByteReadsAsIconvReadsIt) {
    Converter decode("UTF-32LE", "IBM1004");
    ASSERT_TRUE(decode.ok()) << "glibc iconv has no IBM1004";
    for (unsigned byte = 0; byte < 256; ++byte) {
        const unsigned char in = static_cast<unsigned char>(byte);
        char32_t out = 0;
        const int written = decode.convert(&in, 1, &out, sizeof out);
        const char32_t expected = written == 4 ? out : undefined_character;
        EXPECT_EQ(static_cast<std::uint32_t>(code_page_1004[byte]), static_cast<std::uint32_t>(expected))
            << "byte 0x" << std::hex << byte;
    }
}

TEST(CodePage1004, ACharacterIsWrittenExactlyWhereTheTableHoldsIt) {
    Converter encode("IBM1004", "UTF-32LE");
    ASSERT_TRUE(encode.ok()) << "glibc iconv has no IBM1004";
    int table_byte[0x10000];
    for (int& b : table_byte) b = -1;
    for (unsigned byte = 0; byte < 256; ++byte) {
        if (code_page_1004[byte] != undefined_character) table_byte[code_page_1004[byte]] = static_cast<int>(byte);
    }
    int written_characters = 0;
    for (char32_t c = 0; c < 0x10000; ++c) {
        if (c >= 0xD800 && c <= 0xDFFF) continue;  // surrogates are no characters
        unsigned char out[4];
        const int written = encode.convert(&c, sizeof c, out, sizeof out);
        if (written == 1) {
            ++written_characters;
            EXPECT_EQ(table_byte[c], out[0]) << "U+" << std::hex << static_cast<std::uint32_t>(c);
        } else {
            EXPECT_EQ(table_byte[c], -1) << "U+" << std::hex << static_cast<std::uint32_t>(c)
                                         << " has no byte in iconv";
        }
    }
    EXPECT_EQ(written_characters, 256 - 9);  // the page leaves nine bytes undefined
}

}  // namespace
