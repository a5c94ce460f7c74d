// The --json form of a line's result: one object on one line,
//
//     {"line":2,"formula":"+1+*2","code":19,"kind":"error","value":null,"text":"","offset":3,"reason":"operand
//     expected"}
//
// with "file" first when the line comes from a named file. "formula" quotes
// the line as messages do (its first 80 characters, then "..."). "kind" is
// "number", "string", "na", "err", "error" (a failure: then "offset", null
// when there is no position, "reason" and, when the engine has one, "hint"
// follow) or "blank" (a line of blanks). Strings are valid UTF-8 with every
// control character escaped.
#pragma once

#include <string>
#include <string_view>

#include "diagnostics.h"
#include "formula_line.h"
#include "user_text.h"

namespace kalven_command {

std::string json_line(const Origin& origin, std::string_view text, const LineResult& result, const UserText& user);

// The "kind" of a value of the C interface: "number", "string", "na", or
// "err" for any other kind.
const char* json_kind_name(int kind);

// Appends a UTF-8 text as a JSON string, quotation marks included.
void append_json_string(std::string& out, std::string_view text);

// Appends a number in the shortest form that reads back as the same double;
// null for an infinity or NaN, which JSON cannot write.
void append_json_number(std::string& out, double number);

}  // namespace kalven_command
