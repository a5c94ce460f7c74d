/*
 * Keeps an instance's range names in a vector sorted by upper-cased text, so that finding,
 * defining and removing a name are each a binary search. All three fold the name through fill_text
 * first, which makes the searches blind to case. The table is allocated by the first definition
 * and is null until then. read_absolute_reference stands apart: it runs the reference reader over
 * a text copied into the work buffer.
 */
#include "compiler/range_names.h"

#include <algorithm>
#include <cstring>

#include "base/instance.h"
#include "compiler/compile_failure.h"
#include "compiler/compiler.h"
#include "compiler/reference_reader.h"

namespace kalven {
namespace {

constexpr bool is_letter(char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }
constexpr bool is_digit(char c) { return c >= '0' && c <= '9'; }
constexpr bool is_name_character(char c) { return is_letter(c) || is_digit(c) || c == '_'; }
constexpr char upper(char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c; }

// The name upper-cased into an entry's text.
void fill_text(std::string_view name, char (&text)[longest_range_name + 1]) {
    // Clearing the whole array also supplies the terminating zero strcmp needs, since the loop
    // never writes the last element.
    std::memset(text, 0, sizeof text);
    for (std::size_t i = 0; i < name.size() && i < longest_range_name; ++i) text[i] = upper(name[i]);
}

// Every search and the insertion point rely on this one order; a different comparison in one of
// them would miss existing entries.
int compare_text(const RangeName& entry, const char* text) { return std::strcmp(entry.text, text); }

}  // namespace

// The pointer moves only past characters that matched, so the terminating zero stops it. "AB12"
// and "$A$1" pass; "ABC1" fails at "C".
bool begins_cell_address(const char* text) {
    const char* p = text;
    if (*p == '$') ++p;
    if (!is_letter(*p)) return false;
    ++p;
    if (is_letter(*p)) ++p;
    if (*p == '$') ++p;
    return is_digit(*p);
}

bool is_range_name(std::string_view text) {
    if (text.empty() || text.size() > longest_range_name || is_digit(text[0])) return false;
    if (!std::all_of(text.begin(), text.end(), is_name_character)) return false;
    // Counts at most two leading letters, then looks at the character after them: "Q1" is refused,
    // while "TAX1" passes because its third character is "X".
    const std::size_t letters = is_letter(text[0]) ? (text.size() > 1 && is_letter(text[1]) ? 2 : 1) : 0;
    return !(letters > 0 && letters < text.size() && is_digit(text[letters]));
}

const RangeName* find_range_name(const Instance& in, const char* text, std::size_t& length) {
    const RangeNames* names = in.compiler.names;
    if (names == nullptr || names->entries.empty() || begins_cell_address(text)) return nullptr;
    std::size_t run = 0;
    while (is_name_character(text[run])) {
        // Give up here rather than let fill_text cut the word, which could then match a shorter
        // name.
        if (++run > longest_range_name) return nullptr;
    }
    if (run == 0) return nullptr;
    char key[longest_range_name + 1];
    fill_text(std::string_view(text, run), key);
    const auto found = std::lower_bound(names->entries.begin(), names->entries.end(), key,
                                        [](const RangeName& e, const char* k) { return compare_text(e, k) < 0; });
    if (found == names->entries.end() || compare_text(*found, key) != 0) return nullptr;
    // The length is written only on success. The returned pointer refers into the vector, so
    // defining or removing a name can invalidate it.
    length = run;
    return &*found;
}

void define_range_name(Instance& in, std::string_view name, const ReferenceRecord& reference) {
    if (in.compiler.names == nullptr) in.compiler.names = new RangeNames;
    RangeName entry;
    fill_text(name, entry.text);
    entry.reference = reference;
    std::vector<RangeName>& entries = in.compiler.names->entries;
    const auto at = std::lower_bound(entries.begin(), entries.end(), entry.text,
                                     [](const RangeName& e, const char* k) { return compare_text(e, k) < 0; });
    if (at != entries.end() && compare_text(*at, entry.text) == 0) {
        at->reference = reference;
    } else {
        entries.insert(at, entry);
    }
}

bool remove_range_name(Instance& in, std::string_view name) {
    if (in.compiler.names == nullptr) return false;
    char key[longest_range_name + 1];
    fill_text(name, key);
    std::vector<RangeName>& entries = in.compiler.names->entries;
    const auto at = std::lower_bound(entries.begin(), entries.end(), key,
                                     [](const RangeName& e, const char* k) { return compare_text(e, k) < 0; });
    if (at == entries.end() || compare_text(*at, key) != 0) return false;
    entries.erase(at);
    return true;
}

bool read_absolute_reference(Instance& in, const char* text, ReferenceRecord& reference) {
    const std::size_t length = ::strnlen(text, work_buffer_size);
    // A result equal to the buffer size means no terminator was found in time, so the text and its
    // zero would not fit.
    if (length == 0 || length == work_buffer_size) return false;
    std::memcpy(in.work_buffer, text, length + 1);
    reset_compiler(in);
    clear_failure(in);
    CompilerState& state = in.compiler;
    state.text_position = 0;
    state.token_start = 0;
    // Relative coordinates are encoded against this cell; it must agree with the base 0 used to
    // resolve them below.
    state.saved_cell = ReferenceCell{0, 0};
    // The reader stops at a terminator, so "B7+1" succeeds as far as "+"; the test for the final
    // zero refuses such leftovers.
    if (!read_reference(in) || in.work_buffer[state.text_position] != '\0') return false;
    // Seen from A1, a relative word's distance is the coordinate itself.
    const auto absolute = [](const ReferenceCell& cell) {
        return ReferenceCell{resolve_column(cell.column, 0), resolve_row(cell.row, 0)};
    };
    reference = ReferenceRecord{absolute(state.reference.first), absolute(state.reference.second)};
    return true;
}

void release_range_names(Instance& in) {
    delete in.compiler.names;
    // With the pointer null, later lookups find no table and a second release does nothing.
    in.compiler.names = nullptr;
}

}  // namespace kalven
