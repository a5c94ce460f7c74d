// Text between the user's character set and the engine's code page.
//
// The engine reads and writes code page 1004, a single-byte page: ISO 8859-1
// with typographic characters in 0x80..0x9F, eleven of which it leaves
// undefined. In a UTF-8 locale the command converts each input line from
// UTF-8 to the page and each result back, both with iconv; a character the
// page cannot hold is an error for its line, and a result byte the page
// leaves undefined is written as U+FFFD. In any other locale, and with
// --raw, bytes pass through unchanged.
//
// A TextEncoding keeps iconv descriptors, which have state: one serves one
// thread.
#pragma once

#include <iconv.h>

#include <cstddef>
#include <string>
#include <string_view>

namespace kalven_command {

class TextEncoding {
public:
    enum class Mode { pass_through, utf8 };

    // Why a line cannot be handed to the engine, and where.
    struct Problem {
        std::size_t offset = 0;  // characters before the one that failed
        std::string reason;      // "\"€\" (U+20AC) is not in code page 1004", "not valid UTF-8 (byte 0xFF)"
    };

    // UTF-8 conversion when the locale in effect (setlocale must have run)
    // uses UTF-8 and `raw` is false, else pass-through. When iconv lacks the
    // code page, bytes pass through and `warning` says so.
    static TextEncoding for_locale(bool raw, std::string& warning);

    explicit TextEncoding(Mode mode);
    ~TextEncoding();
    TextEncoding(TextEncoding&& other) noexcept;
    TextEncoding& operator=(TextEncoding&&) = delete;
    TextEncoding(const TextEncoding&) = delete;
    TextEncoding& operator=(const TextEncoding&) = delete;

    bool converts() const { return mode_ == Mode::utf8; }

    // The user's text in the engine's code page; false, with the problem,
    // when a character has no place there or the text is not UTF-8.
    bool to_engine(std::string_view text, std::string& out, Problem& problem);

    // An engine text for the user. Each byte the page leaves undefined is
    // written as U+FFFD and appended to `undefined`.
    std::string to_user(std::string_view engine_text, std::string& undefined);

    // A text of the user's as valid UTF-8, for JSON: converting, the text
    // with each invalid sequence replaced by U+FFFD; passing through, its
    // bytes read as code page 1004.
    std::string to_json(std::string_view user_text);

    // The bytes that make the first `characters` characters of a user text
    // (whole UTF-8 sequences when converting), at most the text's size.
    std::size_t byte_offset(std::string_view text, std::size_t characters) const;

private:
    std::string from_page(std::string_view bytes, std::string* undefined);

    Mode mode_;
    iconv_t to_page_ = invalid();
    iconv_t from_page_ = invalid();

    static iconv_t invalid() { return reinterpret_cast<iconv_t>(-1); }
};

// The length of the valid UTF-8 sequence at text[at] (1 to 4) and its code
// point in *code_point; 0 when no valid sequence starts there (a stray
// continuation byte, an overlong form, a surrogate, past U+10FFFF, cut off).
std::size_t utf8_sequence(std::string_view text, std::size_t at, char32_t* code_point);

}  // namespace kalven_command
