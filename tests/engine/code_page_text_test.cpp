// The code pages' characters against glibc's iconv ("IBM1004", "IBM850",
// "IBM437"), byte for byte in both directions, and the conversion between
// UTF-8 and the instance's code page through kalven_from_utf8 and
// kalven_to_utf8.
#include <gtest/gtest.h>
#include <iconv.h>

#include <cstdint>
#include <cstring>
#include <random>
#include <string>
#include <string_view>

#include "base/code_page_text.h"
#include "base/platform/upper_case.h"
#include "kalven/kalven.h"
#include "resources/code_pages.h"
#include "support.h"

namespace kalven {
namespace {

using testing::Engine;

class Converter {
public:
    Converter(const char* to, const char* from) : cd_(iconv_open(to, from)) {}
    ~Converter() {
        if (ok()) iconv_close(cd_);
    }
    Converter(const Converter&) = delete;
    Converter& operator=(const Converter&) = delete;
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

    // Converts as far as iconv goes: true when it took the whole input,
    // else `in` is where it stopped.
    bool convert_until_stop(char*& in, std::size_t& in_left, char*& out, std::size_t& out_left) {
        iconv(cd_, nullptr, nullptr, nullptr, nullptr);
        return iconv(cd_, &in, &in_left, &out, &out_left) != static_cast<std::size_t>(-1) && in_left == 0;
    }

private:
    iconv_t cd_;
};

struct PageName {
    std::uint16_t number;
    const char* iconv_name;
    int undefined_bytes;
};
constexpr PageName pages[] = {{1004, "IBM1004", 9}, {850, "IBM850", 0}, {437, "IBM437", 0}};

// glibc drops the tag characters (U+E0000 to U+E007F) without writing
// anything; the engine holds them no byte, as for every other character
// its pages lack, since a conversion that drops characters loses text.
bool is_tag(char32_t c) { return c >= 0xE0000 && c <= 0xE007F; }

TEST(CodePageCharacters, EveryByteReadsAsIconvReadsIt) {
    for (const PageName& page : pages) {
        Converter decode("UTF-32LE", page.iconv_name);
        ASSERT_TRUE(decode.ok()) << "glibc iconv has no " << page.iconv_name;
        int undefined = 0;
        for (unsigned byte = 0; byte < 256; ++byte) {
            const unsigned char in = static_cast<unsigned char>(byte);
            char32_t out = 0;
            const int written = decode.convert(&in, 1, &out, sizeof out);
            const char32_t expected = written == 4 ? out : undefined_character;
            undefined += written != 4;
            EXPECT_EQ(static_cast<std::uint32_t>(page_characters(page.number)[byte]),
                      static_cast<std::uint32_t>(expected))
                << page.number << " byte 0x" << std::hex << byte;
        }
        EXPECT_EQ(undefined, page.undefined_bytes) << page.number;
    }
}

TEST(CodePageCharacters, ACharacterIsWrittenExactlyWhereIconvWritesIt) {
    for (const PageName& page : pages) {
        Converter encode(page.iconv_name, "UTF-32LE");
        ASSERT_TRUE(encode.ok()) << "glibc iconv has no " << page.iconv_name;
        int written_characters = 0;
        for (char32_t c = 0; c < 0x110000; ++c) {
            if (c >= 0xD800 && c <= 0xDFFF) continue;  // surrogates are no characters
            unsigned char out[4];
            const int written = encode.convert(&c, sizeof c, out, sizeof out);
            const int expected = written == 1 ? out[0] : -1;
            if (written == 1) ++written_characters;
            ASSERT_TRUE(written == 1 || written == -1 || (written == 0 && is_tag(c)))
                << "U+" << std::hex << static_cast<std::uint32_t>(c);
            EXPECT_EQ(page_byte(page.number, c), expected)
                << page.number << " U+" << std::hex << static_cast<std::uint32_t>(c);
        }
        EXPECT_EQ(written_characters, 256 - page.undefined_bytes) << page.number;
    }
}

// The pages of the characters are those of upper-casing, which
// [KALVEN] CodePage and kalven_set_settings are checked against.
TEST(CodePageCharacters, ThePagesOfUpperCasing) {
    ASSERT_EQ(platform::code_pages().size(), code_page_characters.size());
    for (std::size_t i = 0; i < code_page_characters.size(); ++i) {
        EXPECT_EQ(platform::code_pages()[i].number, code_page_characters[i].number);
    }
}

// --- the conversion ---------------------------------------------------------

std::string to_utf8(std::uint16_t page, std::string_view text, std::size_t* undefined = nullptr) {
    std::string out(3 * text.size(), '\0');
    const Conversion c = page_to_utf8(page, text, out.data(), out.size());
    EXPECT_LE(c.length, out.size());
    out.resize(c.length);
    if (undefined != nullptr) *undefined = c.stop;
    return out;
}

// Every character of every page goes to UTF-8 and back to its byte; the
// undefined bytes are U+FFFD, which goes back to none.
TEST(CodePageText, EveryDefinedByteComesBack) {
    for (const PageName& page : pages) {
        std::string all;
        for (unsigned byte = 0; byte < 256; ++byte) {
            if (page_characters(page.number)[byte] != undefined_character) all += static_cast<char>(byte);
        }
        std::size_t undefined = 0;
        const std::string utf8 = to_utf8(page.number, all, &undefined);
        EXPECT_EQ(undefined, no_offset);
        std::string back(all.size(), '\0');
        const Conversion c = utf8_to_page(page.number, utf8, back.data(), back.size());
        EXPECT_EQ(c.stop, no_offset) << page.number;
        EXPECT_EQ(c.length, all.size());
        EXPECT_EQ(back, all) << page.number;
    }
    std::size_t undefined = 0;
    EXPECT_EQ(to_utf8(1004,
                      "a\x80"
                      "b\x9E",
                      &undefined),
              "a\uFFFD"
              "b\uFFFD");
    EXPECT_EQ(undefined, 1u);
    EXPECT_EQ(page_byte(1004, undefined_character), -1);
}

// Where a conversion from UTF-8 stops: the offset of the first character
// the page lacks or the first byte of UTF-8 that is not valid, with what
// came before it converted.
TEST(CodePageText, StopsAtTheFirstCharacterItCannotWrite) {
    struct Case {
        std::uint16_t page;
        std::string_view utf8;
        std::size_t stop;  // no_offset: converts
        std::string_view before;
    };
    const Case cases[] = {
        {1004, "+\"\u00DA\"", no_offset, "+\"\xDA\""},
        {850, "+\"\u00DA\"", no_offset, "+\"\xE9\""},
        {437, "\u03C0\u221A", no_offset, "\xE3\xFB"},
        {1004, "ab\u20AC", 2, "ab"},        // the euro sign: no page has it
        {437, "\u00C0", 0, ""},             // 437 has no capital A with grave
        {1004, "a\uFFFD", 1, "a"},          // U+FFFD stands for no byte
        {1004, "\U0001F600", 0, ""},        // beyond the Basic Multilingual Plane
        {1004, "\xE9 \xC3", 0, ""},         // a byte of ISO 8859-1, no UTF-8
        {1004, "ok\xC3", 2, "ok"},          // cut off by the end
        {1004, "\xC3\xA9\x80", 2, "\xE9"},  // a stray continuation byte
        {1004, "\xC0\xAE", 0, ""},          // an overlong form of "."
        {1004, "\xED\xA0\x80", 0, ""},      // a surrogate
        {1004, "\xF4\x90\x80\x80", 0, ""},  // past U+10FFFF
        {1004, std::string_view("a\0b", 3), no_offset, std::string_view("a\0b", 3)},  // NUL is a character
    };
    for (const Case& c : cases) {
        std::string out(c.utf8.size() + 1, '*');
        const Conversion converted = utf8_to_page(c.page, c.utf8, out.data(), out.size());
        EXPECT_EQ(converted.stop, c.stop) << c.page << " " << c.utf8;
        EXPECT_EQ(out.substr(0, converted.length), c.before) << c.page << " " << c.utf8;
        EXPECT_EQ(out[converted.length], '*');
    }
}

// Random texts, mostly UTF-8 of characters of the page, with other
// characters and stray bytes among them: the conversion stops where iconv
// stops, and what comes before is what iconv writes.
TEST(CodePageText, RandomTextsConvertAsIconvConvertsThem) {
    std::mt19937 random(20261229);
    for (const PageName& page : pages) {
        Converter encode(page.iconv_name, "UTF-8");
        ASSERT_TRUE(encode.ok());
        for (int round = 0; round < 20000; ++round) {
            std::string utf8;
            const int length = static_cast<int>(random() % 12);
            for (int i = 0; i < length; ++i) {
                const unsigned pick = random() % 16;
                if (pick < 10) {
                    // a character of the page
                    const char byte = static_cast<char>(random() % 256);
                    char buffer[3];
                    const Conversion written = page_to_utf8(page.number, std::string_view(&byte, 1), buffer, 3);
                    utf8.append(buffer, written.length);
                } else if (pick < 13) {
                    utf8 += static_cast<char>(random() % 256);  // any byte
                } else {
                    // a character of the Basic Multilingual Plane, in UTF-8
                    const char32_t c = 0x80 + random() % 0xFF80;
                    if (c >= 0xD800 && c <= 0xDFFF) continue;
                    if (c < 0x800) {
                        utf8 += static_cast<char>(0xC0 | (c >> 6));
                    } else {
                        utf8 += static_cast<char>(0xE0 | (c >> 12));
                        utf8 += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
                    }
                    utf8 += static_cast<char>(0x80 | (c & 0x3F));
                }
            }
            std::string ours(utf8.size(), '\0');
            const Conversion c = utf8_to_page(page.number, utf8, ours.data(), ours.size());
            ours.resize(c.length);
            // iconv up to where it stops.
            std::string theirs(utf8.size() + 1, '\0');
            char* in = utf8.data();
            std::size_t in_left = utf8.size();
            char* out = theirs.data();
            std::size_t out_left = theirs.size();
            const bool whole = encode.convert_until_stop(in, in_left, out, out_left);
            theirs.resize(theirs.size() - out_left);
            const std::size_t stop = whole ? no_offset : static_cast<std::size_t>(in - utf8.data());
            ASSERT_EQ(c.stop, stop) << page.number << " " << ::testing::PrintToString(utf8);
            ASSERT_EQ(ours, theirs) << page.number << " " << ::testing::PrintToString(utf8);
        }
    }
}

// --- the entry points -------------------------------------------------------

struct Converted {
    std::uint16_t code;
    std::string text;
    std::size_t offset;
};

Converted from_utf8(const Engine& e, std::string_view utf8) {
    char out[64];
    std::size_t written = 0, bad = 0;
    const std::uint16_t code = kalven_from_utf8(e.handle, utf8.data(), utf8.size(), out, sizeof out, &written, &bad);
    return {code, std::string(out, written <= sizeof out ? written : 0), bad};
}

Converted to_utf8(const Engine& e, std::string_view text) {
    char out[64];
    std::size_t written = 0, undefined = 0;
    const std::uint16_t code =
        kalven_to_utf8(e.handle, text.data(), text.size(), out, sizeof out, &written, &undefined);
    return {code, std::string(out, written <= sizeof out ? written : 0), undefined};
}

void set_code_page(const Engine& e, std::uint16_t page) {
    struct kalven_settings s {};
    ASSERT_EQ(kalven_settings(e.handle, &s), KALVEN_OK);
    s.code_page = page;
    ASSERT_EQ(kalven_set_settings(e.handle, &s), KALVEN_OK);
}

// The calls follow the instance's code page, and a converted formula gives
// the result its characters call for, back in UTF-8.
TEST(TextEntryPoints, FollowTheInstancesCodePage) {
    Engine e;
    const Converted in_1004 = from_utf8(e, "+\"na\u00EFve \u00DA\"");
    ASSERT_EQ(in_1004.code, KALVEN_OK);
    EXPECT_EQ(in_1004.text, "+\"na\xEFve \xDA\"");
    EXPECT_EQ(in_1004.offset, KALVEN_NO_OFFSET);
    kalven_value v;
    ASSERT_EQ(kalven_evaluate(e.handle, in_1004.text.c_str(), &v), KALVEN_OK);
    EXPECT_EQ(to_utf8(e, v.text).text, "NA\u00CFVE \u00DA");
    EXPECT_EQ(to_utf8(e, v.text).offset, KALVEN_NO_OFFSET);

    set_code_page(e, 850);
    const Converted in_850 = from_utf8(e, "+\"na\u00EFve \u00DA\"");
    ASSERT_EQ(in_850.code, KALVEN_OK);
    EXPECT_EQ(in_850.text, "+\"na\x8Bve \xE9\"");
    ASSERT_EQ(kalven_evaluate(e.handle, in_850.text.c_str(), &v), KALVEN_OK);
    EXPECT_EQ(to_utf8(e, v.text).text, "NA\u00CFVE \u00DA");

    set_code_page(e, 437);
    EXPECT_EQ(from_utf8(e, "+\"\u00DA\"").code, KALVEN_NOT_A_FORMULA);  // 437 has no capital U with acute
    EXPECT_EQ(from_utf8(e, "+\"\u00DA\"").offset, 2u);
    EXPECT_EQ(to_utf8(e, "\xE3").text, "\u03C0");
}

TEST(TextEntryPoints, ReportTheFirstBadCharacterAndTheFirstUndefinedByte) {
    Engine e;
    const Converted euro = from_utf8(e, "+\"5\u20AC \u20AC\"");
    EXPECT_EQ(euro.code, KALVEN_NOT_A_FORMULA);
    EXPECT_EQ(euro.offset, 3u);
    EXPECT_EQ(euro.text, "+\"5");  // what came before it
    const Converted broken = from_utf8(e, "+1\xFF");
    EXPECT_EQ(broken.code, KALVEN_NOT_A_FORMULA);
    EXPECT_EQ(broken.offset, 2u);
    const Converted undefined = to_utf8(e, "x\x90y\x81");
    EXPECT_EQ(undefined.code, KALVEN_OK);
    EXPECT_EQ(undefined.text, "x\uFFFDy\uFFFD");
    EXPECT_EQ(undefined.offset, 1u);
}

// A buffer too small: a code of its own, the size needed, and nothing
// written past the buffer; the same size then fits.
TEST(TextEntryPoints, ABufferTooSmallGetsTheSizeNeeded) {
    Engine e;
    const std::string utf8 = "\u00E9t\u00E9 \u2013 \u00AB x \u00BB";
    const std::string page = "\xE9t\xE9 \x96 \xAB x \xBB";
    for (const bool from : {true, false}) {
        const std::string& in = from ? utf8 : page;
        const std::string& expected = from ? page : utf8;
        for (std::size_t size = 0; size <= expected.size(); ++size) {
            std::string out(expected.size() + 4, '*');
            std::size_t written = 0, offset = 0;
            const std::uint16_t code = from ? kalven_from_utf8(e.handle, in.data(), in.size(),
                                                               size ? out.data() : nullptr, size, &written, &offset)
                                            : kalven_to_utf8(e.handle, in.data(), in.size(),
                                                             size ? out.data() : nullptr, size, &written, &offset);
            EXPECT_EQ(code, size < expected.size() ? KALVEN_BUFFER_TOO_SMALL : KALVEN_OK) << size;
            EXPECT_EQ(written, expected.size());
            EXPECT_EQ(offset, KALVEN_NO_OFFSET);
            EXPECT_EQ(out.substr(0, size), expected.substr(0, size));
            EXPECT_EQ(out.substr(size), std::string(out.size() - size, '*')) << "written past " << size;
        }
    }
    EXPECT_STREQ(kalven_result_text(KALVEN_BUFFER_TOO_SMALL), "buffer too small");
}

TEST(TextEntryPoints, UnusableArgumentsTouchNothing) {
    Engine e;
    char out[8] = "*******";
    std::size_t written = 7, offset = 7;
    EXPECT_EQ(kalven_from_utf8(e.handle, "a", 1, out, sizeof out, nullptr, &offset), KALVEN_NOT_A_FORMULA);
    EXPECT_EQ(kalven_from_utf8(e.handle, nullptr, 1, out, sizeof out, &written, &offset), KALVEN_NOT_A_FORMULA);
    EXPECT_EQ(kalven_to_utf8(e.handle, "a", 1, nullptr, 1, &written, &offset), KALVEN_NOT_A_FORMULA);
    EXPECT_EQ(kalven_to_utf8(0, "a", 1, out, sizeof out, &written, &offset), KALVEN_NO_INSTANCE);
    EXPECT_EQ(written, 7u);
    EXPECT_EQ(offset, 7u);
    EXPECT_STREQ(out, "*******");
    // Nothing to convert needs no buffer, and the offsets may be left out.
    EXPECT_EQ(kalven_from_utf8(e.handle, nullptr, 0, nullptr, 0, &written, nullptr), KALVEN_OK);
    EXPECT_EQ(written, 0u);
    EXPECT_EQ(kalven_to_utf8(e.handle, "\x80", 1, out, sizeof out, &written, nullptr), KALVEN_OK);
    EXPECT_EQ(written, 3u);
}

// A cell reader may convert on its own instance while that instance
// evaluates.
TEST(TextEntryPoints, MayBeCalledFromACellReader) {
    Engine e;
    struct Sheet {
        std::uint16_t handle;
        char text[8];
    } sheet{e.handle, {}};
    const auto read = [](void* context, std::uint16_t, std::uint16_t, kalven_cell* out) {
        auto* s = static_cast<Sheet*>(context);
        std::size_t written = 0;
        if (kalven_from_utf8(s->handle, "\u00E9t\u00E9", 5, s->text, sizeof s->text - 1, &written, nullptr) ==
            KALVEN_OK) {
            s->text[written] = '\0';
            out->kind = KALVEN_CELL_STRING;
            out->text = s->text;
        }
    };
    ASSERT_EQ(kalven_set_cell_reader(e.handle, read, &sheet), KALVEN_OK);
    EXPECT_EQ(e.calc("+A1"), "\xE9t\xE9");
}

}  // namespace
}  // namespace kalven
