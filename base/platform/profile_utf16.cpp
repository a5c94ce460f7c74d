#include "base/platform/profile_utf16.h"

#include <iconv.h>

#include <cerrno>
#include <cstring>

namespace kalven::platform {

bool looks_like_utf16(const std::string& text) {
    if (text.size() >= 2) {
        const auto b0 = static_cast<unsigned char>(text[0]), b1 = static_cast<unsigned char>(text[1]);
        if ((b0 == 0xFF && b1 == 0xFE) || (b0 == 0xFE && b1 == 0xFF)) return true;
    }
    return text.find('\0') != std::string::npos;
}

namespace {

struct Converter {
    iconv_t cd;
    explicit Converter(const char* from) : cd(iconv_open("IBM1004", from)) {}
    ~Converter() {
        if (cd != reinterpret_cast<iconv_t>(-1)) iconv_close(cd);
    }
    Converter(const Converter&) = delete;
    Converter& operator=(const Converter&) = delete;
};

}  // namespace

std::optional<Utf16Text> utf16_to_code_page(const std::string& text) {
    const auto* bytes = reinterpret_cast<const unsigned char*>(text.data());
    std::size_t start = 0;
    bool little = true;
    if (text.size() >= 2 && bytes[0] == 0xFF && bytes[1] == 0xFE) {
        start = 2;
    } else if (text.size() >= 2 && bytes[0] == 0xFE && bytes[1] == 0xFF) {
        start = 2;
        little = false;
    } else {
        const std::size_t nul = text.find('\0');
        little = nul == std::string::npos || nul % 2 == 1;
    }
    if ((text.size() - start) % 2 != 0) return std::nullopt;
    const Converter converter(little ? "UTF-16LE" : "UTF-16BE");
    if (converter.cd == reinterpret_cast<iconv_t>(-1)) return std::nullopt;

    Utf16Text result;
    std::string& out = result.text;
    out.resize((text.size() - start) / 2 + 1);  // a character of the page for each 16-bit unit at most
    char* in = const_cast<char*>(text.data()) + start;
    std::size_t in_left = text.size() - start;
    char* to = out.data();
    std::size_t to_left = out.size();
    const auto is_line_feed = [little](const char* unit) {
        const auto* u = reinterpret_cast<const unsigned char*>(unit);
        return little ? u[0] == '\n' && u[1] == 0 : u[0] == 0 && u[1] == '\n';
    };
    while (in_left > 0) {
        if (iconv(converter.cd, &in, &in_left, &to, &to_left) != static_cast<std::size_t>(-1)) break;
        if (errno != EILSEQ) return std::nullopt;  // EINVAL: a surrogate cut off at the end
        // A character the page cannot hold, or a lone surrogate: the line
        // is dropped from its beginning to its line feed, which is kept.
        const std::size_t written = static_cast<std::size_t>(to - out.data());
        std::size_t line_start = written;
        while (line_start > 0 && out[line_start - 1] != '\n') --line_start;
        if (result.first_lost_line == 0) {
            int line = 1;
            for (std::size_t i = 0; i < line_start; ++i) line += out[i] == '\n';
            result.first_lost_line = line;
        }
        to = out.data() + line_start;
        to_left = out.size() - line_start;
        while (in_left > 0 && !is_line_feed(in)) {
            in += 2;
            in_left -= 2;
        }
    }
    out.resize(static_cast<std::size_t>(to - out.data()));
    return result;
}

}  // namespace kalven::platform
