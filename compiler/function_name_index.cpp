#include "compiler/function_name_index.h"

#include <bit>

#include "base/instance.h"
#include "compiler/text_match.h"

namespace kalven {
namespace {

// Whether the slot's name can begin a text whose second character is
// `second`: every name begins with "@", so the second character rules out
// most.
bool may_match(const char* slot, char second) { return slot[0] != '\0' && (slot[1] == second || slot[1] == '\0'); }

}  // namespace

FunctionNameMatch find_function_name(const Instance& in, const char* at) {
    const char second = upper(at[1]);
    const std::uint64_t* words = in.compiler.function_name_index.slots[second_character_class(second)];
    for (int w = 0; w < function_slot_words; ++w) {
        // The candidates in code order; the slot's own test picks among them.
        for (std::uint64_t bits = words[w]; bits != 0; bits &= bits - 1) {
            const int i = 64 * w + std::countr_zero(bits);
            const char* slot = in.compiler.function_names[i];
            if (!may_match(slot, second)) continue;
            if (const std::size_t length = slot_match_length(at, slot, function_name_slot)) return {i, length};
        }
    }
    return {-1, 0};
}

void index_function_names(CompilerState& state) {
    FunctionNameIndex& index = state.function_name_index;
    index = FunctionNameIndex{};
    for (int i = 0; i < function_count; ++i) {
        const char* slot = state.function_names[i];
        if (slot[0] == '\0') continue;
        const std::uint64_t bit = std::uint64_t{1} << (i % 64);
        for (int c = 0; c < second_character_classes; ++c) {
            // A capital's own class, the last class for any other
            // character, every class for a name of one character.
            if (slot[1] == '\0' || second_character_class(slot[1]) == c) index.slots[c][i / 64] |= bit;
        }
    }
}

}  // namespace kalven
