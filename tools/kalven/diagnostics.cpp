/*
 * Builds message text and prints nothing itself. line_messages puts it together from a LineResult:
 * the engine's messages, then either the failure with its place, text, caret and hint, or the
 * warning about undefined bytes. Positions count characters, from 0 in an Outcome and from 1 in
 * what is shown; UserText turns them into byte offsets before a text is cut.
 */
#include "diagnostics.h"

#include <cstdio>

namespace kalven_command {
namespace {

constexpr std::size_t quoted_characters = 80;

std::string location(const Origin& origin, const Outcome& outcome) {
    const std::string column = outcome.offset ? std::to_string(*outcome.offset + 1) : std::string();
    if (origin.single) return column.empty() ? std::string() : "column " + column + ": ";
    std::string place;
    if (!origin.file.empty()) place = std::string(origin.file) + ':';
    place += std::to_string(origin.line);
    if (!column.empty()) place += ':' + column;
    return place + ": ";
}

std::string byte_list(std::string_view bytes) {
    std::string list;
    for (const char b : bytes) {
        char hex[8];
        // Without the cast, a byte from 0x80 up would be negative where char is signed and would
        // print with more than two digits.
        std::snprintf(hex, sizeof hex, "0x%02X", static_cast<unsigned char>(b));
        if (!list.empty()) list += ", ";
        list += hex;
    }
    return list;
}

}  // namespace

std::string failure_reason(const Outcome& outcome) {
    if (outcome.code == KALVEN_NOT_A_FORMULA) return outcome.reason;
    return "internal error " + std::to_string(outcome.code) + " (" + outcome.reason + ")";
}

std::string excerpt(std::string_view text, const UserText& user) {
    const std::size_t end = user.byte_offset(text, quoted_characters);
    std::string out(text.substr(0, end));
    if (end < text.size()) out += "...";
    return out;
}

std::string quoted(std::string_view text, const UserText& user) {
    std::string out;
    for (const char c : excerpt(text, user)) {
        if (c == '\0') {
            out += "\\0";
        } else {
            out += c;
        }
    }
    return out;
}

std::string caret_line(std::string_view text, std::size_t column, const UserText& user) {
    std::string line;
    // column must be at least 1: with 0 the unsigned subtraction would wrap around.
    const std::size_t before = user.byte_offset(text, column - 1);
    std::size_t characters = 0;
    for (std::size_t i = 0; i < before; ++i) {
        const unsigned char c = static_cast<unsigned char>(text[i]);
        if (user.converts() && (c & 0xC0) == 0x80) continue;  // inside a character
        line += c == '\t' ? '\t' : ' ';
        ++characters;
    }
    // With a text of three characters and column 6, the loop counts 3 and this adds 6 - 1 - 3 = 2
    // blanks, so the caret stands sixth.
    line.append(column - 1 - characters, ' ');  // past the end: the text ended too early
    return line + '^';
}

// The bool parameter hides the function excerpt in here, which is why texts are shortened through
// quoted.
std::string line_messages(const Origin& origin, std::string_view text, const LineResult& result, const UserText& user,
                          bool excerpt) {
    std::string out = result.outcome.messages;
    if (result.blank) return out;
    if (!result.outcome.ok()) {
        out += "kalven: " + location(origin, result.outcome) + failure_reason(result.outcome);
        if (!origin.single) out += ": " + quoted(text, user);
        out += '\n';
        if (excerpt && result.outcome.offset) {
            const std::size_t column = *result.outcome.offset + 1;
            // A long text shows the 80 characters around its column.
            std::size_t first = column > quoted_characters ? column - quoted_characters / 2 : 0;
            // Column 100 gives first = 60: the excerpt begins after 60 characters and the caret
            // goes under column 40 of it. Up to column 80 nothing is dropped in front.
            const std::size_t from = user.byte_offset(text, first);
            const std::string shown = quoted(text.substr(from), user);
            const std::string lead = first > 0 ? "  ..." : "  ";
            out += lead + shown + '\n' + std::string(lead.size(), ' ') +
                   caret_line(text.substr(from), column - first, user) + '\n';
        }
        // An empty Outcome has no offset, so the place is given without a column.
        if (!result.hint.empty()) out += "kalven: " + location(origin, Outcome{}) + "hint: " + result.hint + '\n';
    } else if (!result.undefined.empty()) {
        out += "kalven: " + location(origin, Outcome{}) + "warning: the result holds " +
               (result.undefined.size() == 1 ? "byte " : "bytes ") + byte_list(result.undefined) +
               ", undefined in code page " + std::to_string(user.code_page()) + "; written as U+FFFD\n";
    }
    return out;
}

}  // namespace kalven_command
