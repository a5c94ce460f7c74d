/*
 * Carries texts between the user's encoding and the engine's code page, and measures them in
 * characters. In native mode, and for pure ASCII, to_engine and to_user only copy. A failed
 * conversion is reported as a position in characters, which byte_offset can turn back into bytes.
 * byte_offset and characters step over a bad byte in the same way, one byte as one character, so
 * their results agree.
 */
#include "user_text.h"

namespace kalven_command {
namespace {

constexpr std::string_view replacement = "\xEF\xBF\xBD";  // U+FFFD in UTF-8

// The characters of a UTF-8 text before byte `offset`: its bytes that begin
// one.
std::size_t characters_before(std::string_view text, std::size_t offset) {
    std::size_t n = 0;
    for (std::size_t i = 0; i < offset && i < text.size(); ++i) {
        // Continuation bytes have the form 10xxxxxx and are not counted: in "a€b" with offset 4,
        // the bytes 61 and E2 82 AC give 2.
        n += (static_cast<unsigned char>(text[i]) & 0xC0) != 0x80;
    }
    return n;
}

}  // namespace

std::string valid_utf8(std::string_view text) {
    if (kalven::text::is_ascii(text)) return std::string(text);
    std::string out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size();) {
        char32_t code_point = 0;
        const std::size_t length = kalven::text::utf8_sequence(text.substr(i), code_point);
        if (length == 0) {
            // Only one byte is replaced at a time, so a text cut short after E2 82 ends in two
            // U+FFFD, and valid text right after a bad byte is kept.
            out += replacement;
            ++i;
        } else {
            out.append(text.substr(i, length));
            i += length;
        }
    }
    return out;
}

bool UserText::to_engine(std::string_view text, std::string& out, Problem& problem) const {
    if (!converts() || kalven::text::is_ascii(text)) {
        out.assign(text);
        return true;
    }
    try {
        // When from_utf8 throws, this assignment does not happen, so out keeps what it held.
        out = engine_.from_utf8(text);
        return true;
    } catch (const kalven::EncodingError& e) {
        problem.offset = characters_before(text, e.offset());
        problem.reason = e.reason();
        return false;
    }
}

std::string UserText::to_user(std::string_view engine_text, std::string& undefined) const {
    if (!converts() || kalven::text::is_ascii(engine_text)) return std::string(engine_text);
    std::size_t first_undefined = std::string::npos;
    std::string user = engine_.to_utf8(engine_text, &first_undefined);
    if (first_undefined == std::string::npos) return user;
    // Each byte gives one character, and only an undefined one gives U+FFFD.
    std::string_view rest = user;
    for (const char byte : engine_text) {
        char32_t code_point = 0;
        const std::size_t length = kalven::text::utf8_sequence(rest, code_point);
        // Appended at every occurrence, after whatever the caller left there: in page 1004 the
        // bytes 41 80 give "A" and U+FFFD, and 80 is added.
        if (code_point == 0xFFFD) undefined.push_back(byte);
        rest.remove_prefix(length == 0 ? 1 : length);
    }
    return user;
}

std::string UserText::to_json(std::string_view user_text) const {
    return converts() ? valid_utf8(user_text) : engine_.to_utf8(user_text);
}

std::size_t UserText::byte_offset(std::string_view text, std::size_t characters) const {
    if (!converts()) return characters < text.size() ? characters : text.size();
    std::size_t at = 0;
    for (std::size_t n = 0; n < characters && at < text.size(); ++n) {
        char32_t code_point = 0;
        const std::size_t length = kalven::text::utf8_sequence(text.substr(at), code_point);
        // For "a€b" and 2 characters the steps are 1 and 3 bytes, so the result is 4.
        at += length == 0 ? 1 : length;
    }
    return at;
}

std::size_t UserText::characters(std::string_view text) const {
    if (!converts()) return text.size();
    std::size_t n = 0;
    for (std::size_t at = 0; at < text.size(); ++n) {
        char32_t code_point = 0;
        const std::size_t length = kalven::text::utf8_sequence(text.substr(at), code_point);
        at += length == 0 ? 1 : length;
    }
    return n;
}

}  // namespace kalven_command
