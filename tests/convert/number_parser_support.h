// A zeroed data block with the default national settings and the given
// decimal character, for the number parser's tests.
#pragma once

#include <cstring>

#include "base/instance.h"
#include "convert/national_settings_reader.h"

namespace kalven::testing {

inline Instance& parser_instance(char decimal) {
    static Instance in;
    std::memset(&in, 0, sizeof in);
    in.national = default_national_settings;
    in.national.decimal = decimal;
    in.evaluation.stack_top = -1;
    return in;
}

}  // namespace kalven::testing
