// The entry point of an instance's range names: a host defines, redefines
// and deletes the words its formulas may write for cells and ranges.
#include <cstring>
#include <new>
#include <string_view>

#include "base/instance.h"
#include "compiler/range_names.h"
#include "engine/request.h"
#include "kalven/kalven.h"

using namespace kalven;

extern "C" {

KALVEN_API uint16_t kalven_define_name(uint16_t handle, const char* name, const char* reference) {
    return run_on_instance(handle, [name, reference](Instance& in) -> std::uint16_t {
        if (name == nullptr) return result_not_a_formula;
        const std::string_view text(name, ::strnlen(name, longest_range_name + 1));
        if (!is_range_name(text)) return result_not_a_formula;
        if (reference == nullptr) return remove_range_name(in, text) ? result_success : result_not_a_formula;
        ReferenceRecord record;
        if (!read_absolute_reference(in, reference, record)) return result_not_a_formula;
        try {
            define_range_name(in, text, record);
        } catch (const std::bad_alloc&) {
            return KALVEN_ERROR_NO_CELL_MEMORY;
        }
        return result_success;
    });
}

}  // extern "C"
