/*
 * Moves text between UTF-8 and the engine's page with two iconv descriptors, one for each
 * direction. to_engine stops at the first character it cannot place, while to_user and to_json
 * always finish, putting U+FFFD where a byte has no reading. The decoder utf8_sequence serves
 * byte_offset, to_json and the error path of to_engine, so that characters are counted and named
 * without iconv. A descriptor is reset before each text, since an earlier failed conversion may
 * have left state in it.
 */
#include "encoding.h"

#include <langinfo.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <utility>

namespace kalven_command {
namespace {

constexpr const char* engine_page = "IBM1004";
constexpr const char replacement[] = "\xEF\xBF\xBD";  // U+FFFD in UTF-8

bool is_ascii(std::string_view text) {
    for (const char c : text) {
        if (static_cast<unsigned char>(c) >= 0x80) return false;
    }
    return true;
}

std::string hex_byte(unsigned char byte) {
    char text[8];
    std::snprintf(text, sizeof text, "0x%02X", byte);
    return text;
}

// "\"€\" (U+20AC)": the character itself only when it is a printable one.
std::string character_name(std::string_view sequence, char32_t code_point) {
    char name[16];
    std::snprintf(name, sizeof name, "U+%04X", static_cast<unsigned>(code_point));
    // U+0080 to U+009F are control characters, so a message gives them by number alone, as in
    // U+0085.
    if (code_point < 0xA0) return name;
    return '"' + std::string(sequence) + "\" (" + name + ')';
}

// Called without buffers, iconv converts nothing and returns the descriptor to its initial state.
void reset(iconv_t cd) { iconv(cd, nullptr, nullptr, nullptr, nullptr); }

}  // namespace

// at must be below text.size(), as the lead byte is read unchecked. When the result is 0,
// *code_point is not set, so test the length before using it.
std::size_t utf8_sequence(std::string_view text, std::size_t at, char32_t* code_point) {
    const auto byte = [&](std::size_t i) { return static_cast<unsigned char>(text[i]); };
    const unsigned char lead = byte(at);
    std::size_t length;
    char32_t value;
    char32_t least;
    if (lead < 0x80) {
        *code_point = lead;
        return 1;
    } else if (lead >= 0xC2 && lead <= 0xDF) {
        length = 2, value = lead & 0x1F, least = 0x80;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        length = 3, value = lead & 0x0F, least = 0x800;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        length = 4, value = lead & 0x07, least = 0x10000;
    } else {
        // Continuation bytes, 0xC0 and 0xC1 (which could only begin overlong forms) and bytes from
        // 0xF5 up start no sequence.
        return 0;
    }
    if (text.size() - at < length) return 0;
    for (std::size_t i = 1; i < length; ++i) {
        if ((byte(at + i) & 0xC0) != 0x80) return 0;
        // Each continuation byte adds six bits: E2 82 AC goes from 0x2 to 0x82 to 0x20AC.
        value = (value << 6) | (byte(at + i) & 0x3F);
    }
    // least catches overlong forms: E0 81 81 decodes to 0x41, below the 0x800 that needs three
    // bytes. ED A0 80 decodes to the surrogate 0xD800.
    if (value < least || value > 0x10FFFF || (value >= 0xD800 && value <= 0xDFFF)) return 0;
    *code_point = value;
    return length;
}

TextEncoding TextEncoding::for_locale(bool raw, std::string& warning) {
    const char* codeset = nl_langinfo(CODESET);
    if (raw || codeset == nullptr || std::strcmp(codeset, "UTF-8") != 0) return TextEncoding(Mode::pass_through);
    TextEncoding encoding(Mode::utf8);
    if (encoding.to_page_ == invalid() || encoding.from_page_ == invalid()) {
        warning = std::string("iconv cannot convert between UTF-8 and code page 1004 (") + std::strerror(errno) +
                  "); bytes pass through unchanged";
        // The first encoding is destroyed on return, which closes whichever descriptor did open.
        return TextEncoding(Mode::pass_through);
    }
    return encoding;
}

TextEncoding::TextEncoding(Mode mode) : mode_(mode) {
    if (mode_ == Mode::utf8) to_page_ = iconv_open(engine_page, "UTF-8");
    from_page_ = iconv_open("UTF-8", engine_page);  // JSON needs it when passing through too
}

TextEncoding::~TextEncoding() {
    if (to_page_ != invalid()) iconv_close(to_page_);
    if (from_page_ != invalid()) iconv_close(from_page_);
}

// The source is left with invalid descriptors, so its destructor does not close the ones that now
// belong here.
TextEncoding::TextEncoding(TextEncoding&& other) noexcept
    : mode_(other.mode_),
      to_page_(std::exchange(other.to_page_, invalid())),
      from_page_(std::exchange(other.from_page_, invalid())) {}

bool TextEncoding::to_engine(std::string_view text, std::string& out, Problem& problem) {
    // ASCII is the same in both character sets, so such text needs no iconv.
    if (!converts() || is_ascii(text)) {
        out.assign(text);
        return true;
    }
    // Each character becomes one byte of the page: the UTF-8 text's length
    // is always room enough.
    out.resize(text.size());
    char* in = const_cast<char*>(text.data());
    std::size_t in_left = text.size();
    char* to = out.data();
    std::size_t to_left = out.size();
    reset(to_page_);
    const bool converted = iconv(to_page_, &in, &in_left, &to, &to_left) != static_cast<std::size_t>(-1);
    out.resize(out.size() - to_left);
    if (converted) return true;
    // iconv leaves in at the start of the sequence it refused. The output holds one byte for each
    // character before it, so its size is the character offset: for "é+Ω" at is 3, in bytes, and
    // the offset is 2.
    const std::size_t at = static_cast<std::size_t>(in - text.data());
    problem.offset = out.size();
    char32_t code_point;
    const std::size_t length = utf8_sequence(text, at, &code_point);
    if (length == 0) {
        problem.reason = "not valid UTF-8 (byte " + hex_byte(static_cast<unsigned char>(text[at])) + ")";
    } else {
        problem.reason = character_name(text.substr(at, length), code_point) + " is not in code page 1004";
    }
    return false;
}

std::string TextEncoding::from_page(std::string_view bytes, std::string* undefined) {
    if (is_ascii(bytes)) return std::string(bytes);
    // Every character of the page lies in the Basic Multilingual Plane:
    // three bytes of UTF-8 at most, U+FFFD included.
    std::string out(bytes.size() * 3, '\0');
    char* in = const_cast<char*>(bytes.data());
    std::size_t in_left = bytes.size();
    char* to = out.data();
    std::size_t to_left = out.size();
    if (from_page_ != invalid()) reset(from_page_);
    // Each pass converts up to the next undefined byte, replaces it and resumes behind it. For
    // three bytes with the middle one undefined, the first pass writes one character, U+FFFD
    // follows, and the second pass writes the last.
    while (in_left > 0) {
        if (from_page_ != invalid() &&
            iconv(from_page_, &in, &in_left, &to, &to_left) != static_cast<std::size_t>(-1)) {
            break;
        }
        // A byte the page leaves undefined (or no converter at all).
        if (undefined != nullptr) undefined->push_back(*in);
        std::memcpy(to, replacement, 3);
        to += 3, to_left -= 3;
        ++in, --in_left;
    }
    out.resize(out.size() - to_left);
    return out;
}

std::string TextEncoding::to_user(std::string_view engine_text, std::string& undefined) {
    // Passing through leaves undefined untouched, so no warning about the result's bytes follows.
    if (!converts()) return std::string(engine_text);
    return from_page(engine_text, &undefined);
}

std::string TextEncoding::to_json(std::string_view user_text) {
    if (!converts()) return from_page(user_text, nullptr);
    if (is_ascii(user_text)) return std::string(user_text);
    std::string out;
    out.reserve(user_text.size());
    for (std::size_t i = 0; i < user_text.size();) {
        char32_t code_point;
        const std::size_t length = utf8_sequence(user_text, i, &code_point);
        if (length == 0) {
            out += replacement;
            // Decoding resumes at the very next byte, so a text cut off after E2 82 ends in two
            // U+FFFD.
            ++i;
        } else {
            out.append(user_text.substr(i, length));
            i += length;
        }
    }
    return out;
}

std::size_t TextEncoding::byte_offset(std::string_view text, std::size_t characters) const {
    if (!converts()) return characters < text.size() ? characters : text.size();
    std::size_t at = 0;
    for (std::size_t n = 0; n < characters && at < text.size(); ++n) {
        char32_t code_point;
        const std::size_t length = utf8_sequence(text, at, &code_point);
        // An invalid byte counts as one character, just as to_json replaces it by one; the step of
        // 1 also keeps the loop moving.
        at += length == 0 ? 1 : length;
    }
    return at;
}

}  // namespace kalven_command
