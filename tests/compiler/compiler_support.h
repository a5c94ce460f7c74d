// A data block for compiler tests; hex() (support.h) shows bytecode.
#pragma once

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>

#include "base/instance.h"
#include "compiler/compiler.h"
#include "convert/national_settings_reader.h"
#include "support.h"

namespace kalven::testing {

// A zeroed data block with the default national settings, the names loaded
// and the current cell at A1.
inline Instance& compiler_instance(char decimal = '.', char list_separator = ',') {
    static Instance in;
    std::memset(&in, 0, sizeof in);
    in.national = default_national_settings;
    in.national.decimal = decimal;
    in.national.list_separator = list_separator;
    in.evaluation.stack_top = -1;
    load_compiler_names(in);
    return in;
}

// The bytecode of `text` in hex, or "fails" when it does not compile.
inline std::string compiled(Instance& in, const char* text) {
    std::strncpy(in.work_buffer, text, sizeof in.work_buffer - 1);
    const std::uint16_t length = compile(in, 0);
    if (length == compile_failed) return "fails";
    return hex(in.bytecode, length);
}

}  // namespace kalven::testing
