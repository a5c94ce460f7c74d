// A data block for compiler tests and the hex helper that shows bytecode.
#pragma once

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>

#include "compiler/compiler.h"
#include "convert/national_settings.h"
#include "engine/instance.h"

namespace kalven::testing {

// Bytes as upper-case hex pairs separated by blanks: "05 02 00 03".
inline std::string hex(const std::uint8_t* bytes, std::size_t n) {
    std::string out;
    char pair[4];
    for (std::size_t i = 0; i < n; ++i) {
        std::snprintf(pair, sizeof pair, i ? " %02X" : "%02X", bytes[i]);
        out += pair;
    }
    return out;
}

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
