// The @functions the compiler knows, for hosts and tools: one row per named
// entry of the function list, in code order, with the name exactly as the
// scanner matches it ("@PMT(", "@PI"), its signature and its description.
#include <array>
#include <cstddef>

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
        rows[at++] = kalven_function{f.name.data(), f.signature.data(), f.description.data()};
    }
    return rows;
}();

}  // namespace
}  // namespace kalven

extern "C" {

KALVEN_API size_t kalven_function_count(void) { return kalven::library_ready() ? kalven::public_rows.size() : 0; }

KALVEN_API const kalven_function* kalven_function_info(size_t index) {
    return index < kalven_function_count() ? &kalven::public_rows[index] : nullptr;
}

}  // extern "C"
