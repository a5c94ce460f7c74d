// The entry points that read and set an instance's settings: the national
// characters, the code page of upper-casing and the sort order.
#include <array>

#include "base/instance.h"
#include "base/platform/upper_case.h"
#include "convert/national_characters.h"
#include "convert/national_settings_reader.h"
#include "engine/request.h"
#include "kalven/kalven.h"
#include "resources/collation_tables.h"

namespace kalven {
namespace {

// The collation table of each sort order, in the order of its number.
constexpr std::array<std::uint16_t, 3> sort_order_tables{collation_numbers_last, collation_numbers_first,
                                                         collation_ascii};
static_assert(KALVEN_SORT_NUMBERS_LAST == 0 && KALVEN_SORT_NUMBERS_FIRST == 1 && KALVEN_SORT_ASCII == 2);

std::uint16_t sort_order_of(std::uint16_t table) {
    for (std::size_t i = 0; i < sort_order_tables.size(); ++i) {
        if (sort_order_tables[i] == table) return static_cast<std::uint16_t>(i);
    }
    return KALVEN_SORT_NUMBERS_LAST;  // the table the profile reading falls back to
}

// A code page and a sort order the engine has, national characters that
// no formula or result can mistake for anything else in that page, and a
// decimal character that is not the argument separator.
bool usable(const struct kalven_settings& s) {
    if (platform::find_code_page(s.code_page) == nullptr || s.sort_order >= sort_order_tables.size()) return false;
    for (const char c : {s.decimal, s.list_separator, s.thousands}) {
        if (!is_usable_national_character(c, s.code_page)) return false;
    }
    return s.decimal != s.list_separator;
}

}  // namespace
}  // namespace kalven

using namespace kalven;

extern "C" {

KALVEN_API uint16_t kalven_settings(uint16_t handle, struct kalven_settings* out) {
    return run_on_instance(handle, [out](Instance& in) -> std::uint16_t {
        if (out == nullptr) return result_not_a_formula;
        const NationalSettings& n = in.national;
        const struct kalven_settings settings {
            n.decimal, n.list_separator, n.thousands, n.code_page, sort_order_of(in.evaluation.collation_table)
        };
        *out = settings;
        return result_success;
    });
}

KALVEN_API uint16_t kalven_set_settings(uint16_t handle, const struct kalven_settings* settings) {
    return run_on_instance(handle, [settings](Instance& in) -> std::uint16_t {
        if (settings == nullptr || !usable(*settings)) return result_not_a_formula;
        NationalSettings& n = in.national;
        n.decimal = settings->decimal;
        n.list_separator = settings->list_separator;
        n.thousands = settings->thousands;
        n.code_page = settings->code_page;
        in.evaluation.collation_table = sort_order_tables[settings->sort_order];
        return result_success;
    });
}

KALVEN_API uint16_t kalven_copy_settings(uint16_t handle, uint16_t from) {
    // Read, then written: never inside two instances at once, so two copies
    // the other way round cannot wait for each other.
    NationalSettings national{};
    std::uint16_t collation_table = 0;
    const std::uint16_t read = run_on_instance(from, [&](Instance& in) -> std::uint16_t {
        national = in.national;
        collation_table = in.evaluation.collation_table;
        return result_success;
    });
    if (read != result_success) return read;
    return run_on_instance(handle, [&](Instance& in) -> std::uint16_t {
        NationalSettings& n = in.national;
        n.decimal = national.decimal;
        n.list_separator = national.list_separator;
        n.thousands = national.thousands;
        n.code_page = national.code_page;
        in.evaluation.collation_table = collation_table;
        return result_success;
    });
}

KALVEN_API uint16_t kalven_read_profile(uint16_t handle, const char* path) {
    return run_on_instance(handle, [path](Instance& in) -> std::uint16_t {
        if (path == nullptr) return result_not_a_formula;
        read_national_settings(in, path);
        return result_success;
    });
}

}  // extern "C"
