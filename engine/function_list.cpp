// The @functions the compiler knows, for hosts and tools: one row per named
// entry of the function table, in code order, with the name exactly as the
// scanner matches it ("@PMT(", "@PI").
#include <array>
#include <cstddef>

#include "compiler/function_table.h"
#include "engine/instance.h"
#include "engine/request.h"
#include "kalven/kalven.h"

namespace kalven {
namespace {

struct FunctionList {
    std::array<kalven_function, function_count> rows{};
    std::size_t count = 0;
};

// Built on first use from the names loaded into the initial data block at
// library initialisation, which stay as they are while the library is
// loaded. The function table holds no signatures or descriptions: those
// texts are empty.
const FunctionList& function_list() {
    static const FunctionList list = [] {
        FunctionList rows;
        if (!library_ready()) return rows;
        const CompilerState& names = initial_data_block().compiler;
        for (int i = 0; i < function_count; ++i) {
            if (function_table[i].has_name) rows.rows[rows.count++] = kalven_function{names.function_names[i], "", ""};
        }
        return rows;
    }();
    return list;
}

}  // namespace
}  // namespace kalven

extern "C" {

KALVEN_API size_t kalven_function_count(void) { return kalven::function_list().count; }

KALVEN_API const kalven_function* kalven_function_info(size_t index) {
    const kalven::FunctionList& list = kalven::function_list();
    return index < list.count ? &list.rows[index] : nullptr;
}

}  // extern "C"
