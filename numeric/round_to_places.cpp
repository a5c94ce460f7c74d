// Rounding to a number of decimal places (@ROUND).
#include "numeric/elementary.h"
#include "numeric/formula.h"

namespace kalven::soft {

inline constexpr std::int16_t most_places = 15;

// n is taken as a 16-bit integer (nudged and truncated) and must lie in
// -15..15. With P = 10^n, x * P moves half away from zero, gets one rounding
// step and its integer part, and is divided by P again.
StackValue round_to_places(NumericScratch& scratch, StackValue x, StackValue n) {
    if (either_special(x, n)) return constants::err;
    std::int16_t places = 0;
    if (!to_integer16(n, places) || places < -most_places || places > most_places) return constants::err;
    const StackValue scale = integer_power(scratch, constants::ten, places);
    StackValue v = x * scale;
    v = is_negative(v) ? v - constants::half : v + constants::half;
    return whole_part(rounded_once(v)) / scale;
}

}  // namespace kalven::soft
