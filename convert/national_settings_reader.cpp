#include "convert/national_settings_reader.h"

#include <cstdlib>
#include <cstring>
#include <iterator>
#include <optional>
#include <string>
#include <string_view>

#include "base/code_page_text.h"
#include "base/instance.h"
#include "base/platform/profile.h"
#include "base/platform/upper_case.h"
#include "convert/national_characters.h"

namespace kalven {
namespace {

constexpr char engine_application[] = "KALVEN";
static_assert(default_national_settings.code_page == platform::default_code_page);

// A character of the page as UTF-8, for a report.
std::string utf8_of(char c, std::uint16_t page) {
    char utf8[3];
    const Conversion converted = page_to_utf8(page, std::string_view(&c, 1), utf8, sizeof utf8);
    return std::string(utf8, converted.length);
}

void report_value(const platform::Profile& profile, const char* application, const char* key, const char* value,
                  const std::string& choices, const std::string& used) {
    const std::string problem = std::string(key) + " \"" + value + "\" is not " + choices + "; " + used + " is used";
    profile.report(application, key, problem.c_str());
}

// A profile value as UTF-8, for a report: as it is when it is UTF-8, else
// read as the page's own text, as its first character is.
std::string shown_value(std::string_view value, std::uint16_t page) {
    for (std::size_t at = 0; at < value.size();) {
        char32_t code_point = 0;
        const std::size_t length = utf8_sequence(value.substr(at), code_point);
        if (length == 0) {
            std::string utf8(3 * value.size(), '\0');
            utf8.resize(page_to_utf8(page, value, utf8.data(), utf8.size()).length);
            return utf8;
        }
        at += length;
    }
    return std::string(value);
}

// The first character of a profile value in the page: a UTF-8 character
// written in the page, any other byte (a text of the page itself) as it is;
// -1 for a UTF-8 character the page lacks.
int first_character(std::string_view value, std::uint16_t page) {
    char32_t code_point = 0;
    if (utf8_sequence(value, code_point) <= 1) return static_cast<unsigned char>(value[0]);
    return page_byte(page, code_point);
}

// One character from the profile, or the first of the default text. A
// character the page lacks gives the default; one that cannot be a national
// character is used as it is: both are reported.
char read_setting(Instance& in, const platform::Profile& profile, const char* key, const char* default_text,
                  std::uint16_t page) {
    const char* application = in.national.application;
    const std::uint16_t length = profile.query_string(application, key, default_text, in.work_buffer, work_buffer_size);
    if (length == 0) return default_text[0];
    const std::string value(in.work_buffer, length);
    const int c = first_character(value, page);
    if (c < 0) {
        report_value(profile, application, key, value.c_str(), "a character of code page " + std::to_string(page),
                     '"' + utf8_of(default_text[0], page) + '"');
        return default_text[0];
    }
    if (!is_usable_national_character(static_cast<char>(c), page)) {
        report_value(profile, application, key, shown_value(value, page).c_str(), usable_national_characters,
                     '"' + utf8_of(static_cast<char>(c), page) + '"');
    }
    return static_cast<char>(c);
}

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

// The page a CodePage value names, when the engine has it.
std::optional<std::uint16_t> known_code_page(const char* value) {
    const long page = std::strtol(value, nullptr, 10);
    if (page > 0 && page <= 0xFFFF && platform::find_code_page(static_cast<std::uint16_t>(page)) != nullptr) {
        return static_cast<std::uint16_t>(page);
    }
    return std::nullopt;
}

// The page the profile's characters are read in: its CodePage when the
// engine has that page, else the default (reported with the engine's keys).
std::uint16_t profile_code_page(Instance& in, const platform::Profile& profile) {
    if (profile.query_string(engine_application, "CodePage", "", in.work_buffer, work_buffer_size)) {
        if (const std::optional<std::uint16_t> page = known_code_page(in.work_buffer)) return *page;
    }
    return platform::default_code_page;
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
            report_value(profile, engine_application, "SortOrder", in.work_buffer,
                         choices(sort_orders, [](const SortOrderName& o) { return std::string(o.name); }),
                         sort_orders[0].name);
        }
    }
    in.national.code_page = platform::default_code_page;
    if (profile.query_string(engine_application, "CodePage", "", in.work_buffer, work_buffer_size)) {
        if (const std::optional<std::uint16_t> page = known_code_page(in.work_buffer)) {
            in.national.code_page = *page;
        } else {
            report_value(
                profile, engine_application, "CodePage", in.work_buffer,
                choices(platform::code_pages(), [](const platform::CodePage& p) { return std::to_string(p.number); }),
                std::to_string(platform::default_code_page));
        }
    }
}

}  // namespace

void read_national_settings(Instance& in, const char* path) {
    const platform::Profile profile = platform::Profile::read(path);
    NationalSettings& n = in.national;
    const std::uint16_t page = profile_code_page(in, profile);
    n.decimal = read_setting(in, profile, n.key_decimal, n.default_decimal, page);
    n.list_separator = read_setting(in, profile, n.key_list, n.default_list, page);
    n.thousands = read_setting(in, profile, n.key_thousands, n.default_thousands, page);
    if (n.decimal == n.list_separator) {
        // Kept as read: formulas written for these settings give what they
        // always gave.
        const std::string problem = std::string(n.key_decimal) + " and " + n.key_list + " are both \"" +
                                    utf8_of(n.decimal, page) +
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
