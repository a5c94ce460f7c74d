#include "profile_keys.h"

#include <ini.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "regular_file.h"

namespace kalven_command {
namespace {

// The library reads no larger profile.
constexpr std::size_t largest_profile = 1 << 20;

// The file's text, at most largest_profile bytes; false when it is larger
// or cannot be read.
bool read_profile_text(const std::string& path, std::string& text) {
    std::string reason;
    const int fd = open_regular_file(path, reason);
    if (fd < 0) return false;
    text.resize(largest_profile + 1);
    std::size_t have = 0;
    bool ok = true;
    while (have < text.size()) {
        const ssize_t n = read(fd, text.data() + have, text.size() - have);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) {
            ok = n == 0;
            break;
        }
        have += static_cast<std::size_t>(n);
    }
    close(fd);
    text.resize(have);
    return ok && have <= largest_profile;
}

// A UTF-16 profile (a byte order mark, or a NUL byte) as the single-byte
// text of its ASCII characters, each other character a '?': the keys and
// values the command reads are ASCII.
void narrow_utf16(std::string& text) {
    const bool marked =
        text.size() >= 2 && ((text[0] == '\xFF' && text[1] == '\xFE') || (text[0] == '\xFE' && text[1] == '\xFF'));
    const std::size_t nul = text.find('\0');
    if (!marked && nul == std::string::npos) return;
    // The order of the mark, else of the first NUL ("A" is 41 00 in the
    // little-endian order).
    const bool little = marked ? text[0] == '\xFF' : nul % 2 == 1;
    std::string narrow;
    for (std::size_t at = marked ? 2 : 0; at + 1 < text.size(); at += 2) {
        const unsigned high = static_cast<unsigned char>(text[at + (little ? 1 : 0)]);
        const unsigned low = static_cast<unsigned char>(text[at + (little ? 0 : 1)]);
        narrow += high == 0 && low < 0x80 ? static_cast<char>(low) : '?';
    }
    text = std::move(narrow);
}

// Hands inih one line at a time, as the library does: a line too long for
// inih's buffer is cut to fit and the rest of it skipped.
struct Lines {
    const char* next;
    const char* end;
    int line = 0;
};

char* next_line(char* buffer, int size, void* stream) {
    auto* r = static_cast<Lines*>(stream);
    if (r->next == r->end || size < 4) return nullptr;
    const void* feed = std::memchr(r->next, '\n', static_cast<std::size_t>(r->end - r->next));
    const char* line_end = feed != nullptr ? static_cast<const char*>(feed) + 1 : r->end;
    std::size_t length = static_cast<std::size_t>(line_end - r->next);
    const std::size_t room = static_cast<std::size_t>(size) - 3;
    if (length > room) length = room;
    std::memcpy(buffer, r->next, length);
    buffer[length] = '\0';
    r->next = line_end;
    ++r->line;
    return buffer;
}

struct Found {
    Lines lines;
    std::string value;
    int line = 0;
};

}  // namespace

ProfileLocation profile_location(const std::string& named) {
    if (!named.empty()) return {named, {}};
    if (const char* variable = std::getenv("KALVEN_PROFILE")) {
        if (variable[0] == '\0') return {{}, "KALVEN_PROFILE is set but empty"};
        return {variable, {}};
    }
    if (const char* config = std::getenv("XDG_CONFIG_HOME"); config != nullptr && config[0] != '\0') {
        return {std::string(config) + "/kalven/profile.ini", {}};
    }
    if (const char* home = std::getenv("HOME"); home != nullptr && home[0] != '\0') {
        return {std::string(home) + "/.config/kalven/profile.ini", {}};
    }
    return {{}, "HOME is not set"};
}

std::optional<kalven::FunctionMode> profile_function_mode(const std::string& path) {
    std::string text;
    if (path.empty() || !read_profile_text(path, text)) return std::nullopt;
    narrow_utf16(text);
    Found found{{text.data(), text.data() + text.size()}, {}, 0};
    const auto on_entry = [](void* user, const char* section, const char* key, const char* value) -> int {
        auto* f = static_cast<Found*>(user);
        // The first one counts, as the library takes the first of its keys.
        if (f->line == 0 && std::strcmp(section, "KALVEN") == 0 && std::strcmp(key, "Functions") == 0) {
            f->value = value;
            f->line = f->lines.line;
        }
        return 1;
    };
    ini_parse_stream(next_line, &found.lines, on_entry, &found);
    if (found.value.empty()) return std::nullopt;
    if (found.value == "complete") return kalven::FunctionMode::complete;
    if (found.value == "faithful") return kalven::FunctionMode::faithful;
    std::fprintf(stderr, "kalven: %s:%d: Functions \"%s\" is not complete or faithful; faithful is used\n",
                 path.c_str(), found.line, found.value.c_str());
    return std::nullopt;
}

}  // namespace kalven_command
