// Texts between the library and the X11 desktop. The library's texts are in
// the system code page; the desktop's window names and the toolkit's labels
// are UTF-8.
//
// The system code page is the character set of the process's locale
// (LC_CTYPE, as the host program set it). A host that never chose a locale
// runs in the C locale, whose ASCII is taken as UTF-8, its superset, so
// such a host speaks UTF-8.
#pragma once

#include <string>
#include <string_view>

namespace gathra {

// The substitution character of the single-byte code pages: what a
// character that the code page cannot hold becomes.
inline constexpr char code_page_substitute = '\x1A';

// The character set name iconv knows the system code page by ("UTF-8" for
// the C locale).
std::string system_code_page();

// UTF-8 to the code page: every character the code page lacks, and every
// byte that is no UTF-8, becomes code_page_substitute. A UTF-8 code page
// keeps the text as it is, in both directions.
std::string utf8_to_code_page(std::string_view utf8, const std::string& code_page);
// The code page to UTF-8: a byte the code page does not define becomes
// U+FFFD.
std::string code_page_to_utf8(std::string_view text, const std::string& code_page);

}  // namespace gathra
