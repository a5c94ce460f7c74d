// The user's texts and the engine's: UTF-8, converted to and from the
// instance's code page by the library (kalven_from_utf8, kalven_to_utf8,
// through the C++ wrapper), in every locale; or, with --encoding=native
// (--raw), the code page's own bytes, unconverted.
//
// A character the page cannot hold is an error for its line, and a result
// byte the page leaves undefined is written as U+FFFD. The conversion
// follows the instance's code page ([KALVEN] CodePage: 1004, 850 or 437).
//
// A UserText is a view of one engine: cheap to make, used by the thread
// that uses the engine.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "kalven/kalven.hpp"

namespace kalven_command {

// How the user's texts are written (--encoding).
enum class TextMode { utf8, native };

class UserText {
public:
    // Why a line cannot be handed to the engine, and where.
    struct Problem {
        std::size_t offset = 0;  // characters before the one that failed
        std::string reason;      // "\"€\" (U+20AC) is not in code page 1004", "not valid UTF-8 (byte 0xFF)"
    };

    UserText(const kalven::Engine& engine, TextMode mode) : engine_(engine), mode_(mode) {}

    bool converts() const { return mode_ == TextMode::utf8; }

    // The instance's code page, which the texts are converted to and from.
    std::uint16_t code_page() const { return engine_.settings().code_page; }

    // The user's text in the engine's code page; false, with the problem,
    // when a character has no place there or the text is not UTF-8.
    bool to_engine(std::string_view text, std::string& out, Problem& problem) const;

    // An engine text for the user. Each byte the page leaves undefined is
    // written as U+FFFD and appended to `undefined`.
    std::string to_user(std::string_view engine_text, std::string& undefined) const;

    // A text of the user's as valid UTF-8, for JSON: converting, the text
    // with each invalid sequence replaced by U+FFFD; native, its bytes read
    // in the code page.
    std::string to_json(std::string_view user_text) const;

    // The bytes that make the first `characters` characters of a user text
    // (whole UTF-8 sequences when converting), at most the text's size.
    std::size_t byte_offset(std::string_view text, std::size_t characters) const;

    // The characters of a user text (a byte that begins no valid UTF-8
    // sequence counts as one, as byte_offset counts it).
    std::size_t characters(std::string_view text) const;

private:
    const kalven::Engine& engine_;
    TextMode mode_;
};

// A text as valid UTF-8: each invalid sequence replaced by U+FFFD.
std::string valid_utf8(std::string_view text);

}  // namespace kalven_command
