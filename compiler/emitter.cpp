#include "compiler/emitter.h"

#include "engine/fatal_error.h"
#include "engine/instance.h"

namespace kalven {

void emit_byte(Instance& in, std::uint8_t b) {
    if (in.compiler.write_position >= bytecode_buffer_size) fail_request(in, error::bytecode_full);
    in.bytecode[in.compiler.write_position++] = b;
}

void emit_word(Instance& in, std::uint16_t w) {
    emit_byte(in, static_cast<std::uint8_t>(w));
    emit_byte(in, static_cast<std::uint8_t>(w >> 8));
}

void emit_packed(Instance& in, std::uint64_t packed) {
    for (int i = 0; i < 8; ++i) emit_byte(in, static_cast<std::uint8_t>(packed >> (8 * i)));
}

}  // namespace kalven
