// The words loaded from the string table at library initialisation.
#pragma once

namespace kalven {

struct ResultWords {
    char error_word[10];  // string 7: "ERR"
    char err_text[12];    // string 5: "ERR ", the result text of ERR
    char na_text[12];     // string 6: "NA ", the result text of NA
};

}  // namespace kalven
