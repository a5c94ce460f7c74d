// One input line through the engine: the user's text converted to the
// engine's code page, evaluated (or compiled for its bytecode), and the
// result converted back.
#pragma once

#include <string>
#include <string_view>

#include "calculator.h"
#include "encoding.h"
#include "status.h"

namespace kalven_command {

enum class Action { evaluate, bytecode };

struct LineResult {
    bool blank = false;           // only blanks: nothing asked, nothing failed
    Calculator::Outcome outcome;  // offsets count characters of the user's text
    std::string text;             // on success: the result in the user's character set
    std::string undefined;        // result bytes the code page leaves undefined, written as U+FFFD

    bool ok() const { return blank || outcome.ok(); }
};

// Empty, or blanks and tabs only.
bool is_blank(std::string_view text);

LineResult run_line(Calculator& calculator, TextEncoding& encoding, std::string_view text, Action action);

// ok, formula_failed (the text is no formula, or cannot be given to the
// engine) or internal_error.
Status line_status(const LineResult& result);

}  // namespace kalven_command
