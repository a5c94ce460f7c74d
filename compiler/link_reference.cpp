#include "compiler/link_reference.h"

#include <cstring>
#include <string_view>

#include "base/fatal_error.h"
#include "base/instance.h"
#include "compiler/compile_failure.h"
#include "compiler/compiler.h"

namespace kalven {
namespace {

constexpr int longest_file_name = link_name_slot - 2;  // 126 characters
constexpr std::string_view default_extension = ".PLQ";
constexpr int longest_extension = 3;

constexpr bool is_letter(char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }
constexpr char upper(char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c; }

// The file name between "<<" and ">>" into the scratch entry. Returns false
// for a compile failure; error numbers are left in the link state.
bool read_file_name(Instance& in, std::uint16_t p) {
    const char* text = in.work_buffer;
    LinkState& link = in.compiler.link;
    LinkedFileEntry& entry = link.linked_file_entry;

    if (text[p] != '\0' && text[p + 1] == ':') {
        if (!is_letter(text[p])) link.error_number = error::link_drive;
        if (text[p + 2] == '\\' || text[p + 2] == '/') entry.absolute = 0xFF;
    }

    int length = 0;
    for (;; ++p) {
        const char c = text[p];
        if (c == '\0') {
            record_failure(in, p, FailureReason::link_without_end);
            return false;
        }
        if (c == '>' && text[p + 1] == '>') break;
        if (length == longest_file_name) {
            link.error_number = error::link_name_too_long;
            return true;
        }
        entry.name[length++] = c;
    }
    if (length == 0) {
        record_failure(in, p, FailureReason::link_without_file_name);
        return false;
    }

    // A name whose last full stop is followed by more than three characters,
    // or that has none, takes the default worksheet extension.
    const std::string_view name(entry.name, static_cast<std::size_t>(length));
    const std::size_t stop = name.rfind('.');
    if (stop == std::string_view::npos || name.size() - stop - 1 > longest_extension) {
        if (length + static_cast<int>(default_extension.size()) > longest_file_name) {
            link.error_number = error::link_name_too_long;
            return true;
        }
        std::memcpy(entry.name + length, default_extension.data(), default_extension.size());
        length += static_cast<int>(default_extension.size());
    }
    for (int i = 0; i < length; ++i) entry.name[i] = upper(entry.name[i]);
    entry.name[length] = '\0';
    entry.name_length = static_cast<std::uint16_t>(length + 1);
    return true;
}

}  // namespace

std::uint16_t compile_link_reference(Instance& in) {
    LinkState& link = in.compiler.link;
    std::memset(&link, 0, sizeof link);
    in.compiler.write_position = 0;

    if (!read_file_name(in, static_cast<std::uint16_t>(in.compiler.text_position + 2))) return compile_failed;
    if (link.error_number != 0) fail_request(in, link.error_number);
    // The scratch entry would now be matched against the linked files and the
    // file opened to read its header, its cell or its range names. This
    // engine has no file access and keeps no linked files: the link cannot be
    // resolved, and that failure has no error number of its own.
    record_failure(in, in.compiler.text_position, FailureReason::linked_file_unreadable);
    return compile_failed;
}

}  // namespace kalven
