// @RAND: a linear congruential generator over a 32-bit state held in the
// data block, seeded from the time of day when the library is loaded (every
// instance starts from that state), or by the host (kalven_seed_random).
#pragma once

#include <cstdint>

#include "base/function_handlers.h"

namespace kalven {

struct Instance;

inline constexpr std::uint32_t random_multiplier = 0xB2B0'B2E5;
inline constexpr std::uint32_t random_increment = 0x25C2'FE09;

// state * 0xB2B0B2E5 + 0x25C2FE09, modulo 2^32.
constexpr std::uint32_t next_random_state(std::uint32_t state) { return state * random_multiplier + random_increment; }

// The state seeded at s seconds (0..59) and h hundredths (0..99): high half
// s * 256 + h, low half h * 256 + s.
constexpr std::uint32_t random_seed(unsigned seconds, unsigned hundredths) {
    const std::uint32_t high = (seconds * 256 + hundredths) & 0xFFFF;
    const std::uint32_t low = (hundredths * 256 + seconds) & 0xFFFF;
    return high << 16 | low;
}

// Gives the instance's generator this state: the next @RAND is
// next_random_state(state) / 2^32.
void set_random_state(Instance& in, std::uint32_t state);

}  // namespace kalven
