// The @functions the compiler knows, for hosts and tools: one row per named
// entry of the function list, in code order, with the name exactly as the
// scanner matches it ("@PMT(", "@PI"), its signature, its description and
// whether each function mode computes it.
#include <array>
#include <cstddef>
#include <cstdint>

#include "base/functions.h"
#include "engine/request.h"
#include "kalven/kalven.h"

namespace kalven {
namespace {

constexpr std::size_t named_count() {
    std::size_t n = 0;
    for (int i = 0; i < function_count; ++i) n += function_row(i).has_name_slot ? 1 : 0;
    return n;
}

// The texts of the list are string literals, so each view's data() ends in
// a terminator.
constexpr std::array<kalven_function, named_count()> public_rows = [] {
    std::array<kalven_function, named_count()> rows{};
    std::size_t at = 0;
    for (int i = 0; i < function_count; ++i) {
        const FunctionDefinition& f = function_row(i);
        if (!f.has_name_slot) continue;
        rows[at++] = kalven_function{f.name.data(), f.signature.data(), f.description.data(),
                                     f.computed_in(Functions::faithful) ? std::uint8_t{1} : std::uint8_t{0},
                                     f.computed_in(Functions::complete) ? std::uint8_t{1} : std::uint8_t{0}};
    }
    return rows;
}();

// A host built against 1.1 reads the first three fields where they were.
static_assert(offsetof(kalven_function, name) == 0 && offsetof(kalven_function, signature) == sizeof(const char*) &&
              offsetof(kalven_function, description) == 2 * sizeof(const char*));

}  // namespace
}  // namespace kalven

extern "C" {

KALVEN_API size_t kalven_function_count(void) {
    kalven::platform::deliver_held_messages();
    return kalven::library_ready() ? kalven::public_rows.size() : 0;
}

KALVEN_API const kalven_function* kalven_function_info(size_t index) {
    return index < kalven_function_count() ? &kalven::public_rows[index] : nullptr;
}

}  // extern "C"
