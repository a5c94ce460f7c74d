/*
 * Upper-cases text in place, one byte at a time, optionally copying the outcome.
 */
#include "reference/upper_case.h"

#include <cstring>

#include "base/platform/upper_case.h"

void kalven::reference::upper_case_in_place(char* text, std::uint16_t code_page) {
    const platform::CodePage* page = platform::find_code_page(code_page);
    for (; *text; ++text) {
        *text = page != nullptr ? static_cast<char>(page->upper[static_cast<std::uint8_t>(*text)])
                                : platform::upper_ascii(*text);
    }
}

void kalven::reference::upper_case_and_copy(char* text, std::size_t length, char* copy, std::uint16_t code_page) {
    upper_case_in_place(text, code_page);
    // length excludes the terminator, so copy needs length + 1 bytes and must not overlap text.
    std::memcpy(copy, text, length + 1);
}
