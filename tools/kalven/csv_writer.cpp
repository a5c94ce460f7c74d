/*
 * Appends one CSV field in two passes: the first looks for a character that forces quoting, the
 * second copies; the caller adds delimiters and line ends.
 */
#include "csv_writer.h"

namespace kalven_command {

void append_csv_field(std::string& out, std::string_view text, char delimiter) {
    bool plain = true;
    for (const char c : text) {
        if (c == delimiter || c == '"' || c == '\n' || c == '\r') {
            plain = false;
            break;
        }
    }
    if (plain) {
        out += text;
        return;
    }
    out += '"';
    for (const char c : text) {
        if (c == '"') out += '"';
        out += c;
    }
    out += '"';
}

}  // namespace kalven_command
