// The code emitter: every byte of bytecode is written here, at the write
// position, which must stay inside the 2048-byte bytecode buffer.
#pragma once

#include <cstdint>

#include "base/instance.h"

namespace kalven {

// Internal error 1: the buffer is full.
[[noreturn]] void fail_bytecode_full(Instance& in);

// Writes one byte and advances; internal error 1 when the buffer is full.
inline void emit_byte(Instance& in, std::uint8_t b) {
    if (in.compiler.write_position >= bytecode_buffer_size) [[unlikely]]
        fail_bytecode_full(in);
    in.bytecode[in.compiler.write_position++] = b;
}

// The `n` lowest bytes of `bytes`, lowest first, as emit_byte writes them
// one by one (so a full buffer takes the bytes that fit before the error):
// all at once when they fit, through emit_byte otherwise.
inline void emit_bytes(Instance& in, std::uint64_t bytes, int n) {
    const std::uint16_t at = in.compiler.write_position;
    if (at + n > bytecode_buffer_size) [[unlikely]] {
        for (int i = 0; i < n; ++i) emit_byte(in, static_cast<std::uint8_t>(bytes >> (8 * i)));
        return;
    }
    for (int i = 0; i < n; ++i) in.bytecode[at + i] = static_cast<std::uint8_t>(bytes >> (8 * i));
    in.compiler.write_position = static_cast<std::uint16_t>(at + n);
}

// Low byte first, each byte through the same check.
inline void emit_word(Instance& in, std::uint16_t w) { emit_bytes(in, w, 2); }
// A packed double, eight bytes, lowest first.
inline void emit_packed(Instance& in, std::uint64_t packed) { emit_bytes(in, packed, 8); }

}  // namespace kalven
