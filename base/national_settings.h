// National settings: the decimal character, argument separator and
// thousands character of the system profile, held per instance.
#pragma once

#include <cstdint>

namespace kalven {

struct NationalSettings {
    char decimal;                    // "sDecimal", default "."
    char list_separator;             // "sList", default ","; also the scanner's separator entry
    char thousands;                  // "sThousand", default ","
    char currency[4];                // no source in this engine: stays "$"
    std::uint8_t currency_position;  // 0 before the number, 0xFF after
    std::uint8_t negative_style;     // 0 parentheses, 1 leading "-"
    // The profile names, held in the data block like every other text.
    char application[5];        // "INTL"
    char key_decimal[9];        // "sDecimal"
    char key_list[6];           // "sList"
    char key_thousands[10];     // "sThousand"
    char default_decimal[2];    // "."
    char default_list[2];       // ","
    char default_thousands[2];  // ","
    // Read with the national settings from the application "KALVEN".
    std::uint16_t code_page;  // "CodePage": 1004 (default), 850 or 437
};

inline constexpr NationalSettings default_national_settings{'.',        ',',     ',',         "$", 0x00, 0x00, "INTL",
                                                            "sDecimal", "sList", "sThousand", ".", ",",  ",",  1004};

}  // namespace kalven
