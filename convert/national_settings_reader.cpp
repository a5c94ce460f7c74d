#include "convert/national_settings_reader.h"

#include <cstdlib>
#include <cstring>
#include <iterator>
#include <string>

#include "base/instance.h"
#include "base/platform/profile.h"
#include "base/platform/upper_case.h"

namespace kalven {
namespace {

// One character from the profile, or the first of the default text.
char read_setting(Instance& in, const platform::Profile& profile, const char* key, const char* default_text) {
    const std::uint16_t length =
        profile.query_string(in.national.application, key, default_text, in.work_buffer, work_buffer_size);
    return length != 0 ? in.work_buffer[0] : default_text[0];
}

constexpr char engine_application[] = "KALVEN";
static_assert(default_national_settings.code_page == platform::default_code_page);

struct SortOrderName {
    const char* name;
    std::uint16_t table;
};
constexpr SortOrderName sort_orders[] = {{"NumbersLast", 200}, {"NumbersFirst", 201}, {"ASCII", 202}};

// "A, B or C" of the names, for a report.
template <typename Items, typename Name>
std::string choices(const Items& items, Name name) {
    std::string text;
    for (std::size_t i = 0; i < std::size(items); ++i) {
        if (i != 0) text += i + 1 == std::size(items) ? " or " : ", ";
        text += name(items[i]);
    }
    return text;
}

void report_value(const platform::Profile& profile, const char* key, const char* value, const std::string& choices,
                  const std::string& used) {
    const std::string problem = std::string(key) + " \"" + value + "\" is not " + choices + "; " + used + " is used";
    profile.report(engine_application, key, problem.c_str());
}

void read_engine_settings(Instance& in, const platform::Profile& profile) {
    in.evaluation.collation_table = sort_orders[0].table;
    if (profile.query_string(engine_application, "SortOrder", "", in.work_buffer, work_buffer_size)) {
        const SortOrderName* chosen = nullptr;
        for (const SortOrderName& order : sort_orders) {
            if (std::strcmp(in.work_buffer, order.name) == 0) chosen = &order;
        }
        if (chosen != nullptr) {
            in.evaluation.collation_table = chosen->table;
        } else {
            report_value(profile, "SortOrder", in.work_buffer,
                         choices(sort_orders, [](const SortOrderName& o) { return std::string(o.name); }),
                         sort_orders[0].name);
        }
    }
    in.national.code_page = platform::default_code_page;
    if (profile.query_string(engine_application, "CodePage", "", in.work_buffer, work_buffer_size)) {
        const long page = std::strtol(in.work_buffer, nullptr, 10);
        if (page > 0 && page <= 0xFFFF && platform::find_code_page(static_cast<std::uint16_t>(page)) != nullptr) {
            in.national.code_page = static_cast<std::uint16_t>(page);
        } else {
            report_value(
                profile, "CodePage", in.work_buffer,
                choices(platform::code_pages(), [](const platform::CodePage& p) { return std::to_string(p.number); }),
                std::to_string(platform::default_code_page));
        }
    }
}

}  // namespace

void read_national_settings(Instance& in, const char* path) {
    const platform::Profile profile = platform::Profile::read(path);
    NationalSettings& n = in.national;
    n.decimal = read_setting(in, profile, n.key_decimal, n.default_decimal);
    n.list_separator = read_setting(in, profile, n.key_list, n.default_list);
    n.thousands = read_setting(in, profile, n.key_thousands, n.default_thousands);
    if (n.decimal == n.list_separator) {
        // Kept as read: formulas written for these settings give what they
        // always gave.
        const char both[] = {n.decimal, '\0'};
        const std::string problem = std::string(n.key_decimal) + " and " + n.key_list + " are both \"" + both +
                                    "\": it is read as the decimal character, so separate arguments with \";\"";
        char probe[2];
        const bool list_set = profile.query_string(n.application, n.key_list, "", probe, sizeof probe) != 0;
        profile.report(n.application, list_set ? n.key_list : n.key_decimal, problem.c_str());
    }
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
    std::memcpy(in.work_buffer, application, length + 1);
    for (char* c = in.work_buffer; *c; ++c) *c = platform::upper_ascii(*c);
    if (std::strcmp(in.work_buffer, in.national.application) == 0) read_national_settings(in);
}

}  // namespace kalven
