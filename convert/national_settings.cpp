/*
 * Fills an instance's national characters, collation table and code page from profile text,
 * keeping a default wherever a value is absent or unknown. A change notice with no name, or with
 * the national section's name in any ASCII case, runs the same full read again. The lookups share
 * the instance's one work buffer, so each value must be used before the next query overwrites it.
 */
#include "convert/national_settings.h"

#include <cstdlib>
#include <cstring>

#include "engine/instance.h"
#include "engine/platform/profile.h"
#include "engine/platform/upper_case.h"

namespace kalven {
namespace {

// One character from the profile, or the first of the default text.
char read_setting(Instance& in, const char* key, const char* default_text, const char* profile) {
    const std::uint16_t length = platform::query_profile_string(in.national.application, key, default_text,
                                                                in.work_buffer, work_buffer_size, profile);
    // Length 0 leaves no character to take, so the default's first one serves; of a longer value
    // only the first counts.
    return length != 0 ? in.work_buffer[0] : default_text[0];
}

constexpr char engine_application[] = "KALVEN";

struct SortOrderName {
    const char* name;
    std::uint16_t table;
};
constexpr SortOrderName sort_orders[] = {{"NumbersLast", 200}, {"NumbersFirst", 201}, {"ASCII", 202}};

void read_engine_settings(Instance& in, const char* profile) {
    // Set before the lookup so that a missing or unmatched name leaves table 200. The match is
    // case-sensitive: "ascii" does not select 202.
    in.evaluation.collation_table = sort_orders[0].table;
    if (platform::query_profile_string(engine_application, "SortOrder", "", in.work_buffer, work_buffer_size,
                                       profile)) {
        for (const SortOrderName& order : sort_orders) {
            if (std::strcmp(in.work_buffer, order.name) == 0) in.evaluation.collation_table = order.table;
        }
    }
    in.national.code_page = platform::code_page_latin1;
    if (platform::query_profile_string(engine_application, "CodePage", "", in.work_buffer, work_buffer_size, profile)) {
        // Text with no leading number parses to 0, which matches neither page, so Latin-1 stays.
        const long page = std::strtol(in.work_buffer, nullptr, 10);
        if (page == platform::code_page_pc_multilingual || page == platform::code_page_pc_us) {
            in.national.code_page = static_cast<std::uint16_t>(page);
        }
    }
}

}  // namespace

void read_national_settings(Instance& in, const char* profile) {
    NationalSettings& n = in.national;
    n.decimal = read_setting(in, n.key_decimal, n.default_decimal, profile);
    n.list_separator = read_setting(in, n.key_list, n.default_list, profile);
    n.thousands = read_setting(in, n.key_thousands, n.default_thousands, profile);
    read_engine_settings(in, profile);
}

void handle_profile_change(Instance& in, const char* application) {
    if (application == nullptr) {
        read_national_settings(in);
        return;
    }
    // A name too long for the work buffer can never be "INTL": ignored.
    const std::size_t length = ::strnlen(application, work_buffer_size);
    if (length >= work_buffer_size) return;
    // The length is below the buffer size here, so the terminator fits too.
    std::memcpy(in.work_buffer, application, length + 1);
    for (char* c = in.work_buffer; *c; ++c) *c = platform::upper_ascii(*c);
    if (std::strcmp(in.work_buffer, in.national.application) == 0) read_national_settings(in);
}

}  // namespace kalven
