// Writes the fuzzers' dictionary to standard output, from the engine's own
// tables: the operator words and function names of the string table,
// "@TODAY", and the other tokens of the formula language.
#include <cstdio>
#include <string>
#include <string_view>

#include "base/compiler_state.h"
#include "base/functions.h"
#include "base/string_table.h"

namespace {

// Tokens the tables do not hold: link brackets, range and reference marks,
// the empty string literal, exponents, percent, the two-character
// comparisons, and references at the edges.
constexpr std::string_view other_tokens[] = {
    "<<", ">>", "..", "$", "!", "\"\"", "E+", "E-", "%", "<>", "<=", ">=", "&", "^", "IV8192", "A1..B2", "$A$1",
};

// One dictionary line: the token in double quotes, with '"' and '\' escaped.
void put_token(std::string_view token) {
    std::string line = "\"";
    for (const char c : token) {
        if (c == '"' || c == '\\') line += '\\';
        line += c;
    }
    std::puts((line + '"').c_str());
}

}  // namespace

int main() {
    using namespace kalven;
    std::puts("# Operator words, function names and other tokens of the formula language.");
    for (int i = 0; i < operator_word_count; ++i) {
        put_token(find_string(static_cast<std::uint16_t>(string_id::first_operator_word + i)));
    }
    for (const FunctionDefinition& f : functions) put_token(f.name);
    put_token(today_name);
    for (const std::string_view token : other_tokens) put_token(token);
    return 0;
}
