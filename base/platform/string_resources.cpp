/*
 * Copies a table string into the caller's buffer, cut to fit and always terminated unless max is
 * 0.
 */
#include "base/platform/string_resources.h"

#include <cstring>

#include "base/string_table.h"

namespace kalven::platform {

std::uint16_t load_string(std::uint16_t, std::uint16_t id, char* buffer, std::uint16_t max) {
    if (max == 0) return 0;
    const std::string_view text = find_string(id);
    // A text of exactly max characters loses its last one to the terminator.
    const std::size_t n = text.size() < max ? text.size() : max - 1u;
    std::memcpy(buffer, text.data(), n);
    buffer[n] = '\0';
    return static_cast<std::uint16_t>(n);
}

}  // namespace kalven::platform
