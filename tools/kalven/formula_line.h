// One input line through the engine: the user's text converted to the
// engine's code page, evaluated (or compiled for its bytecode) through the
// C++ wrapper, and the result converted back, with the engine's messages
// kept with it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "kalven/kalven.hpp"
#include "status.h"
#include "user_text.h"

namespace kalven_command {

// What the engine is asked for a line: its value, its bytecode, or the
// prepared formula itself (kalven_compile, for cell A1).
enum class Action { evaluate, bytecode, compile };

// What one request gave.
struct Outcome {
    std::uint16_t code = KALVEN_OK;        // KALVEN_OK, KALVEN_NOT_A_FORMULA or an internal error number
    kalven::Kind kind = kalven::Kind::na;  // on success
    double number = 0;                     // a number's value
    std::string text;                      // on success: the result text, or the bytecode in hexadecimal
    std::optional<std::size_t> offset;     // where the text stopped being a formula, in characters
    std::string reason;                    // on failure: why ("operand expected", "evaluation stack full")
    std::string messages;                  // the engine's messages during the request, one line each

    bool ok() const { return code == KALVEN_OK; }

    // A failure that no engine call made: a text it cannot be handed.
    static Outcome not_a_formula(std::size_t offset, std::string reason);
};

struct LineResult {
    bool blank = false;     // only blanks: nothing asked, nothing failed
    Outcome outcome;        // offsets count characters of the user's text
    std::string text;       // on success: the result in the user's character set
    std::string undefined;  // result bytes the code page leaves undefined, written as U+FFFD
    std::string hint;       // on failure: the engine's hint for a spreadsheet habit, if any

    bool ok() const { return blank || outcome.ok(); }
};

// Empty, or blanks and tabs only.
bool is_blank(std::string_view text);

// The engine must take and give its code page's bytes
// (kalven::Encoding::code_page): the user's text converts them. Blanks
// around the formula are no part of it (offsets still count them). A cut
// line (input.h) is given on as far as the engine reads a text, so it
// fails as the whole line would.
// With Action::compile, `compiled` receives the formula (its result text
// stays empty).
LineResult run_line(const kalven::Engine& engine, TextMode mode, std::string_view text, Action action, bool cut = false,
                    kalven::Formula* compiled = nullptr);

// ok, formula_failed (the text is no formula, or cannot be given to the
// engine) or internal_error.
Status line_status(const LineResult& result);

}  // namespace kalven_command
