// The command's messages about a line, on standard error, in the form
// compilers use:
//
//     kalven: FILE:LINE:COLUMN: REASON: TEXT    a line of a file
//     kalven: LINE:COLUMN: REASON: TEXT         a line of standard input, or one of several formulas
//     kalven: column COLUMN: REASON             the one formula on the command line
//
// COLUMN counts characters from 1. A failure without a position (an internal
// error during evaluation) leaves the column out. TEXT quotes at most the
// first 80 characters of the line.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

#include "formula_line.h"
#include "user_text.h"

namespace kalven_command {

// Where a line came from.
struct Origin {
    std::string_view file;  // named only when reading files
    std::size_t line = 0;   // from 1
    bool single = false;    // the one formula of the command line, named by column only
};

// The messages a line's result calls for (the engine's own messages first,
// then the failure or the warning), each ending in a newline; empty when
// there is nothing to say. With `excerpt`, a failure with a position is
// followed by the text and a caret under the column. A failure the engine
// has a hint for is followed by the line
//
//     kalven: LINE: hint: formulas begin with + or @: +1+1
//
// (for the one formula of the command line, "kalven: hint: ...").
std::string line_messages(const Origin& origin, std::string_view text, const LineResult& result, const UserText& user,
                          bool excerpt);

// What a failure is called: its reason, or "internal error 4 (operator stack
// full)".
std::string failure_reason(const Outcome& outcome);

// The line under a text that puts a caret under its column (1 for the first
// character), tabs kept so that it lines up.
std::string caret_line(std::string_view text, std::size_t column, const UserText& user);

// A text's first 80 characters and "..." after them, as messages and
// --json quote a line.
std::string excerpt(std::string_view text, const UserText& user);

// The text as messages quote it: its excerpt, NUL bytes written as \0.
std::string quoted(std::string_view text, const UserText& user);

}  // namespace kalven_command
