/*
 * Converts text in both directions with one iconv loop that does not stop at a bad character: it
 * writes a substitute, skips some input and goes on. The two public conversions differ in the
 * substitute and in the skip, a whole UTF-8 sequence judged by its lead byte or a single byte.
 * UTF-8 code pages bypass iconv, and no state is kept between calls.
 */
#include "collect/platform/common/system_code_page.h"

#include <iconv.h>
#include <langinfo.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

namespace gathra {
namespace {

bool is_utf8_name(const std::string& name) {
    return name == "UTF-8" || name == "utf-8" || name == "UTF8" || name == "utf8";
}

// The length of the UTF-8 sequence that starts with `lead`, 1 for a byte
// that starts none.
std::size_t sequence_length(unsigned char lead) {
    if (lead >= 0xF0 && lead < 0xF8) return 4;
    if (lead >= 0xE0) return lead < 0xF0 ? 3 : 1;
    if (lead >= 0xC0) return 2;
    return 1;
}

// Runs iconv over the whole text; on a character it cannot convert writes
// `substitute` and skips `skip(byte)` input bytes.
template <typename Skip>
std::string convert(std::string_view text, const char* to, const char* from, std::string_view substitute, Skip skip) {
    iconv_t cd = iconv_open(to, from);
    // A character set name iconv does not know leaves the text unconverted.
    if (cd == reinterpret_cast<iconv_t>(-1)) return std::string(text);
    std::string out;
    char buffer[256];
    char* in = const_cast<char*>(text.data());
    std::size_t in_left = text.size();
    while (in_left > 0) {
        char* o = buffer;
        std::size_t o_left = sizeof buffer;
        const std::size_t rc = iconv(cd, &in, &in_left, &o, &o_left);
        out.append(buffer, static_cast<std::size_t>(o - buffer));
        // A full buffer (E2BIG) is no error: iconv has advanced in and in_left, so the next round
        // goes on from there.
        if (rc != static_cast<std::size_t>(-1) || errno == E2BIG) continue;
        // EILSEQ or EINVAL: the next character cannot be converted.
        out.append(substitute);
        // The minimum stops a sequence cut off by the end of the text: a last byte 0xE2 asks for
        // 3, in_left is 1, so 1 is skipped.
        const std::size_t n = std::min(skip(static_cast<unsigned char>(*in)), in_left);
        in += n;
        in_left -= n;
        iconv(cd, nullptr, nullptr, nullptr, nullptr);
    }
    char* o = buffer;
    std::size_t o_left = sizeof buffer;
    // A stateful character set may still owe a closing shift sequence, which this call writes out.
    iconv(cd, nullptr, nullptr, &o, &o_left);
    out.append(buffer, static_cast<std::size_t>(o - buffer));
    iconv_close(cd);
    return out;
}

}  // namespace

std::string system_code_page() {
    const char* codeset = nl_langinfo(CODESET);
    if (codeset == nullptr || *codeset == '\0' || std::strcmp(codeset, "ANSI_X3.4-1968") == 0 ||
        std::strcmp(codeset, "ASCII") == 0)
        return "UTF-8";
    return codeset;
}

std::string utf8_to_code_page(std::string_view utf8, const std::string& code_page) {
    if (is_utf8_name(code_page)) return std::string(utf8);
    return convert(utf8, code_page.c_str(), "UTF-8", std::string_view(&code_page_substitute, 1), sequence_length);
}

std::string code_page_to_utf8(std::string_view text, const std::string& code_page) {
    if (is_utf8_name(code_page)) return std::string(text);
    return convert(text, "UTF-8", code_page.c_str(), "\xEF\xBF\xBD", [](unsigned char) { return std::size_t{1}; });
}

}  // namespace gathra
