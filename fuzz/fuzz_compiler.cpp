// The compiler alone on arbitrary text: a bytecode that ends in the end code
// and fits its buffer, the failure mark, or an internal error.
#include <cstddef>
#include <cstring>

#include "base/fatal_error.h"
#include "compiler/compiler.h"
#include "fuzz_support.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size == 0 || size > kalven::work_buffer_size) return 0;
    kalven::Instance& in = fuzz::engine_instance();
    fuzz::choose_settings(in, data[0]);
    std::memcpy(in.work_buffer, data + 1, size - 1);
    in.work_buffer[size - 1] = '\0';
    try {
        const std::uint16_t length = kalven::compile(in, 0);
        if (length != kalven::compile_failed) {
            if (length == 0 || length > kalven::bytecode_buffer_size || in.bytecode[length - 1] != 0x03)
                __builtin_trap();
        }
    } catch (const kalven::FatalError& e) {
        if (!fuzz::is_internal_error(e.number)) __builtin_trap();
    }
    return 0;
}
