// The text functions. A text is a string value's bytes in code page 1004;
// positions count from 0, and a result longer than the longest string (239
// characters) is ERR. Letter case follows code page 1004's own table of
// capitals, whatever code page upper-cases the instance's formulas.
#include <algorithm>
#include <cstring>
#include <string_view>

#include "base/function_handlers.h"
#include "base/platform/upper_case.h"
#include "evaluator/function_arguments.h"

namespace kalven {
namespace {

using platform::CaseTable;

const CaseTable& capitals() { return platform::find_code_page(platform::default_code_page)->upper; }

// The small letter of each capital: the table of capitals read backwards.
const CaseTable& small_letters() {
    static const CaseTable table = [] {
        CaseTable t{};
        for (int c = 0; c < 256; ++c) t[static_cast<std::size_t>(c)] = static_cast<std::uint8_t>(c);
        const CaseTable& upper = capitals();
        for (int c = 0; c < 256; ++c) {
            if (upper[static_cast<std::size_t>(c)] != c)
                t[upper[static_cast<std::size_t>(c)]] = static_cast<std::uint8_t>(c);
        }
        return t;
    }();
    return table;
}

// A letter: one with a capital or a small letter of its own, or one of
// the page's small letters without a capital (sharp s, micro, z with caron).
bool is_letter(std::uint8_t c) {
    return capitals()[c] != c || small_letters()[c] != c || c == 0xDF || c == 0xB5 || c == 0x9E;
}

// The text of argument `index` of `count`, and its length.
bool text_at(Instance& in, int count, int index, std::string_view& text) {
    const char* t;
    if (!text_argument(in, argument(in, count, index), t)) return false;
    text = t;
    return true;
}

// The text of a function's one argument. False when the handler has
// nothing left to do: a special argument has settled the result, or the
// argument is no string and the result is ERR.
bool only_text(Instance& in, std::string_view& text) {
    if (!settle_special_arguments(in, 1)) return false;
    if (text_at(in, 1, 0, text)) return true;
    top(in) = constants::err;
    return false;
}

// Every byte of the text through a table.
void map_text(Instance& in, const CaseTable& table) {
    std::string_view text;
    if (!only_text(in, text)) return;
    char* const out = text_work_area(in);
    for (std::size_t i = 0; i < text.size(); ++i) out[i] = static_cast<char>(table[static_cast<std::uint8_t>(text[i])]);
    give_text(in, 1, out, text.size());
}

// The bytes of the text that `keep` keeps, in order, as the result.
template <typename Keep>
void filter_text(Instance& in, Keep keep) {
    std::string_view text;
    if (!only_text(in, text)) return;
    char* const out = text_work_area(in);
    std::size_t n = 0;
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (keep(text, i, n)) out[n++] = text[i];
    }
    give_text(in, 1, out, n);
}

// The characters from `start` on, at most `count` of them.
std::string_view part(std::string_view text, std::int32_t start, std::int32_t count) {
    const auto from = std::min<std::size_t>(static_cast<std::size_t>(start), text.size());
    return text.substr(from, static_cast<std::size_t>(count));
}

}  // namespace

void length_function(Instance& in) {
    if (!settle_special_arguments(in, 1)) return;
    std::string_view text;
    top(in) = text_at(in, 1, 0, text) ? integer_value(static_cast<std::int32_t>(text.size())) : constants::err;
}

void left_function(Instance& in) {
    if (!settle_special_arguments(in, 2)) return;
    std::string_view text;
    std::int32_t count;
    if (!text_at(in, 2, 0, text) || !count_argument(argument(in, 2, 1), count)) {
        give_value(in, 2, constants::err);
        return;
    }
    const std::string_view left = part(text, 0, count);
    give_text(in, 2, left.data(), left.size());
}

void right_function(Instance& in) {
    if (!settle_special_arguments(in, 2)) return;
    std::string_view text;
    std::int32_t count;
    if (!text_at(in, 2, 0, text) || !count_argument(argument(in, 2, 1), count)) {
        give_value(in, 2, constants::err);
        return;
    }
    const std::size_t n = std::min<std::size_t>(static_cast<std::size_t>(count), text.size());
    give_text(in, 2, text.data() + text.size() - n, n);
}

void mid_function(Instance& in) {
    if (!settle_special_arguments(in, 3)) return;
    std::string_view text;
    std::int32_t start, count;
    if (!text_at(in, 3, 0, text) || !count_argument(argument(in, 3, 1), start) ||
        !count_argument(argument(in, 3, 2), count)) {
        give_value(in, 3, constants::err);
        return;
    }
    const std::string_view mid = part(text, start, count);  // "" from the end on
    give_text(in, 3, mid.data(), mid.size());
}

void find_function(Instance& in) {
    if (!settle_special_arguments(in, 3)) return;
    std::string_view search, text;
    std::int32_t start;
    if (!text_at(in, 3, 0, search) || !text_at(in, 3, 1, text) ||
        !whole_number_in(argument(in, 3, 2), 0, static_cast<std::int32_t>(text.size()), start)) {
        give_value(in, 3, constants::err);
        return;
    }
    const std::size_t at = text.find(search, static_cast<std::size_t>(start));
    give_value(in, 3, at == std::string_view::npos ? constants::err : integer_value(static_cast<std::int32_t>(at)));
}

void replace_function(Instance& in) {
    if (!settle_special_arguments(in, 4)) return;
    std::string_view text, replacement;
    std::int32_t start, count;
    if (!text_at(in, 4, 0, text) ||
        !whole_number_in(argument(in, 4, 1), 0, static_cast<std::int32_t>(text.size()), start) ||
        !count_argument(argument(in, 4, 2), count) || !text_at(in, 4, 3, replacement)) {
        give_value(in, 4, constants::err);
        return;
    }
    const std::string_view before = text.substr(0, static_cast<std::size_t>(start));
    const std::string_view after =
        part(text, start, INT32_MAX)
            .substr(std::min<std::size_t>(static_cast<std::size_t>(count), text.size() - before.size()));
    const std::size_t length = before.size() + replacement.size() + after.size();
    if (length > static_cast<std::size_t>(longest_string)) {
        give_value(in, 4, constants::err);
        return;
    }
    char* const out = text_work_area(in);
    std::memcpy(out, before.data(), before.size());
    std::memcpy(out + before.size(), replacement.data(), replacement.size());
    std::memcpy(out + before.size() + replacement.size(), after.data(), after.size());
    give_text(in, 4, out, length);
}

void repeat_function(Instance& in) {
    if (!settle_special_arguments(in, 2)) return;
    std::string_view text;
    std::int32_t count;
    if (!text_at(in, 2, 0, text) || !count_argument(argument(in, 2, 1), count)) {
        give_value(in, 2, constants::err);
        return;
    }
    if (!text.empty() && static_cast<std::size_t>(count) > static_cast<std::size_t>(longest_string) / text.size()) {
        give_value(in, 2, constants::err);
        return;
    }
    char* const out = text_work_area(in);
    const std::size_t length = text.size() * static_cast<std::size_t>(count);
    for (std::size_t at = 0; at < length; at += text.size()) std::memcpy(out + at, text.data(), text.size());
    give_text(in, 2, out, length);
}

void exact_function(Instance& in) {
    if (!settle_special_arguments(in, 2)) return;
    std::string_view a, b;
    const bool texts = text_at(in, 2, 0, a) && text_at(in, 2, 1, b);
    give_value(in, 2, texts ? truth_value(a == b) : constants::err);
}

void upper_function(Instance& in) { map_text(in, capitals()); }

void lower_function(Instance& in) { map_text(in, small_letters()); }

// A capital for the first letter of each word (a letter after anything but
// a letter), small letters for the rest.
void proper_function(Instance& in) {
    std::string_view text;
    if (!only_text(in, text)) return;
    char* const out = text_work_area(in);
    bool in_word = false;
    for (std::size_t i = 0; i < text.size(); ++i) {
        const auto c = static_cast<std::uint8_t>(text[i]);
        const bool letter = is_letter(c);
        out[i] = static_cast<char>(!letter ? c : in_word ? small_letters()[c] : capitals()[c]);
        in_word = letter;
    }
    give_text(in, 1, out, text.size());
}

void trim_function(Instance& in) {
    filter_text(in, [](std::string_view text, std::size_t i, std::size_t kept) {
        if (text[i] != ' ') return true;
        // A blank stays when it is the first of an inner run: after a kept
        // character and before another that is no blank.
        const bool after_kept = kept > 0 && text[i - 1] != ' ';
        const std::size_t next = text.find_first_not_of(' ', i);
        return after_kept && next != std::string_view::npos;
    });
}

void clean_function(Instance& in) {
    filter_text(in, [](std::string_view text, std::size_t i, std::size_t) {
        return static_cast<std::uint8_t>(text[i]) >= 0x20;
    });
}

void char_function(Instance& in) {
    if (!settle_special_arguments(in, 1)) return;
    std::int32_t code;
    if (!whole_number_in(top(in), 1, 255, code)) {
        top(in) = constants::err;
        return;
    }
    const char c = static_cast<char>(code);
    give_text(in, 1, &c, 1);
}

void code_function(Instance& in) {
    if (!settle_special_arguments(in, 1)) return;
    std::string_view text;
    top(in) =
        text_at(in, 1, 0, text) && !text.empty() ? integer_value(static_cast<std::uint8_t>(text[0])) : constants::err;
}

}  // namespace kalven
