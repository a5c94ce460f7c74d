/*
 * Accumulates the digits in 32 bits and writes both outputs only once the last digit has passed
 * the range check.
 */
#include "convert/integer_parser.h"

namespace kalven {

bool parse_integer16(const char*& position, std::uint16_t& value) {
    const char* p = position;
    bool negative = false;
    if (*p == '-') {
        negative = true;
        ++p;
    } else if (*p == '+') {
        ++p;
    }
    std::uint32_t v = 0;
    for (; *p >= '0' && *p <= '9'; ++p) {
        v = v * 10 + static_cast<std::uint32_t>(*p - '0');
        if (v > 0xFFFF) return false;
    }
    // "-1" gives 0xFFFF; "-0" gives 0x10000, which the cast brings to 0.
    value = static_cast<std::uint16_t>(negative ? 0x10000 - v : v);
    position = p;
    return true;
}

}  // namespace kalven
