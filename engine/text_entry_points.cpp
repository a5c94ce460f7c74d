// The entry points that convert a host's UTF-8 text to and from the code
// page of an instance (base/code_page_text.h).
#include <string_view>

#include "base/code_page_text.h"
#include "base/instance.h"
#include "engine/request.h"
#include "kalven/kalven.h"

using namespace kalven;

namespace {

static_assert(KALVEN_NO_OFFSET == no_offset);

// The code of a conversion that did not stop: success, or the buffer too
// small for it.
std::uint16_t fitting(const Conversion& c, std::size_t size) {
    return c.length <= size ? result_success : std::uint16_t{KALVEN_BUFFER_TOO_SMALL};
}

bool usable_buffers(const char* text, std::size_t length, const char* out, std::size_t size, const size_t* written) {
    return written != nullptr && (text != nullptr || length == 0) && (out != nullptr || size == 0);
}

}  // namespace

extern "C" {

KALVEN_API uint16_t kalven_from_utf8(uint16_t handle, const char* utf8, size_t length, char* out, size_t size,
                                     size_t* written, size_t* bad_offset) {
    return run_reading_instance(handle, [=](const Instance& in) -> std::uint16_t {
        if (!usable_buffers(utf8, length, out, size, written)) return result_not_a_formula;
        const Conversion c =
            utf8_to_page(in.national.code_page, std::string_view(utf8 != nullptr ? utf8 : "", length), out, size);
        *written = c.length;
        if (bad_offset != nullptr) *bad_offset = c.stop;
        return c.stop != no_offset ? result_not_a_formula : fitting(c, size);
    });
}

KALVEN_API uint16_t kalven_to_utf8(uint16_t handle, const char* text, size_t length, char* out, size_t size,
                                   size_t* written, size_t* undefined_offset) {
    return run_reading_instance(handle, [=](const Instance& in) -> std::uint16_t {
        if (!usable_buffers(text, length, out, size, written)) return result_not_a_formula;
        const Conversion c =
            page_to_utf8(in.national.code_page, std::string_view(text != nullptr ? text : "", length), out, size);
        *written = c.length;
        if (undefined_offset != nullptr) *undefined_offset = c.stop;
        return fitting(c, size);
    });
}

}  // extern "C"
