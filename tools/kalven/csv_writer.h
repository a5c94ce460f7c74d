// CSV fields as the command writes them (--rows, --sheet): RFC 4180, a
// field in double quotation marks when it holds the delimiter, a quotation
// mark (doubled) or a line break, so that csv_reader.h reads it back as it
// was.
#pragma once

#include <string>
#include <string_view>

namespace kalven_command {

void append_csv_field(std::string& out, std::string_view text, char delimiter);

}  // namespace kalven_command
