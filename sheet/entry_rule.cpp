#include "sheet/entry_rule.h"

#include <bit>
#include <cstring>
#include <string>

#include "base/instance.h"
#include "convert/number_parser.h"
#include "evaluator/stack.h"

namespace kalven::sheet {
namespace {

// The number the whole text is, read as a formula's number literal is but
// with its one sign; false when the reader stops short of the end.
bool read_whole_number(Instance& in, std::string_view text, double& number) {
    if (text.empty() || text.size() > 255 || text[0] == ' ' || text.find('\0') != std::string_view::npos) {
        return false;
    }
    char copy[256];
    std::memcpy(copy, text.data(), text.size());
    copy[text.size()] = '\0';
    in.evaluation.stack_top = -1;
    const char* end = copy;
    const bool read = parse_number(in, end);
    const std::uint64_t packed = pop_packed(in);
    if (!read || end != copy + text.size()) return false;
    number = std::bit_cast<double>(packed);
    return (packed & 0x7FF0'0000'0000'0000ULL) != 0x7FF0'0000'0000'0000ULL;
}

}  // namespace

Entry classify_entry(Instance& in, std::string_view text) {
    if (text.empty()) return Entry{EntryKind::empty, 0, text};
    if (double number; read_whole_number(in, text, number)) return Entry{EntryKind::number, number, text};
    if (formula_prefixes.find(text[0]) != std::string_view::npos) return Entry{EntryKind::formula, 0, text};
    if (string_prefixes.find(text[0]) != std::string_view::npos) return Entry{EntryKind::string, 0, text.substr(1)};
    return Entry{EntryKind::string, 0, text};
}

}  // namespace kalven::sheet
