/*
 * Fills the operator word and function name slots from the string table, then indexes the function
 * names for lookup; the first string that loads with length 0 ends the work with false.
 */
#include "compiler/compiler.h"

#include "base/instance.h"
#include "base/platform/string_resources.h"
#include "base/string_table.h"
#include "compiler/function_name_index.h"
#include "compiler/function_table.h"

namespace kalven {

bool load_compiler_names(Instance& in) {
    const std::uint16_t module = in.header.module_handle;
    CompilerState& state = in.compiler;
    for (int i = 0; i < operator_word_count; ++i) {
        const auto id = static_cast<std::uint16_t>(string_id::first_operator_word + i);
        if (platform::load_string(module, id, state.operator_words[i], operator_word_slot) == 0) return false;
    }
    for (int i = 0; i < function_count; ++i) {
        if (!function_table[i].has_name) {
            // An empty first character marks the slot as nameless, and index_function_names skips
            // it.
            state.function_names[i][0] = '\0';
            continue;
        }
        if (platform::load_string(module, function_name_id(i), state.function_names[i], function_name_slot) == 0) {
            return false;
        }
    }
    // Comes last because the index is built from the names now in the slots.
    index_function_names(state);
    return true;
}

}  // namespace kalven
