#include "base/platform/profile.h"

#include "base/platform/profile_utf16.h"

#include "base/platform/message_box.h"

#include <fcntl.h>
#include <ini.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <exception>

namespace kalven::platform {
namespace {

constexpr std::size_t largest_profile = 1 << 20;

struct Location {
    std::string path;
    bool named;  // by KALVEN_PROFILE: a missing file is reported
};

Location profile_location() {
    if (const char* named = std::getenv("KALVEN_PROFILE")) return {named, true};
    if (const char* config = std::getenv("XDG_CONFIG_HOME"); config && *config) {
        return {std::string(config) + "/kalven/profile.ini", false};
    }
    if (const char* home = std::getenv("HOME"); home && *home) {
        return {std::string(home) + "/.config/kalven/profile.ini", false};
    }
    return {};
}

// The text of an errno value. std::strerror may share one buffer between
// threads; the GNU strerror_r gives the text in the caller's buffer or in a
// constant one.
std::string error_text(int number) {
    char buffer[128];
    return strerror_r(number, buffer, sizeof buffer);
}

// A report goes where the engine's messages go (message_box.h), as the line
// "kalven: TEXT" unless a handler takes it.
void warn(const std::string& name, const std::string& problem) noexcept {
    try {
        show_report((name + ": " + problem).c_str());
    } catch (const std::exception&) {
        std::fprintf(stderr, "kalven: %s: %s\n", name.c_str(), problem.c_str());
    }
}

void warn_at(const std::string& name, int line, const std::string& problem) {
    warn(name + ':' + std::to_string(line), problem);
}

void warn_unreadable(const std::string& path, const std::string& reason) {
    warn("cannot read the profile " + path, reason + "; using the defaults");
}

// The whole file, or false after reporting why not. Neither a FIFO nor a
// device is opened: the type is checked before opening, and again on the
// file opened, which is opened without waiting for a writer.
bool read_file(const Location& where, std::string& text) {
    struct stat st {};
    if (stat(where.path.c_str(), &st) != 0) {
        const bool missing = errno == ENOENT || errno == ENOTDIR;
        if (!missing || where.named) warn_unreadable(where.path, error_text(errno));
        return false;
    }
    const int fd = open(where.path.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0 || fstat(fd, &st) != 0) {
        warn_unreadable(where.path, error_text(errno));
        if (fd >= 0) close(fd);
        return false;
    }
    std::string refusal;  // empty: none
    if (S_ISDIR(st.st_mode)) {
        refusal = error_text(EISDIR);
    } else if (!S_ISREG(st.st_mode)) {
        refusal = "not a regular file";
    } else if (static_cast<std::uintmax_t>(st.st_size) > largest_profile) {
        refusal = "larger than 1 MiB";
    }
    if (refusal.empty()) {
        text.resize(static_cast<std::size_t>(st.st_size) + 1);  // one more shows a file that grew
        std::size_t have = 0;
        while (have < text.size()) {
            const ssize_t n = ::read(fd, text.data() + have, text.size() - have);
            if (n < 0 && errno == EINTR) continue;
            if (n < 0) {
                refusal = error_text(errno);
                break;
            }
            if (n == 0) break;
            have += static_cast<std::size_t>(n);
        }
        if (refusal.empty() && have > static_cast<std::size_t>(st.st_size)) refusal = "it grew while being read";
        text.resize(have);
    }
    close(fd);
    if (!refusal.empty()) warn_unreadable(where.path, refusal);
    return refusal.empty();
}

// Hands inih one line at a time, as fgets would. A line too long for inih's
// buffer is cut to fit and the rest of it skipped, so its tail is never
// taken for a line of its own.
struct LineReader {
    const char* next;
    const char* end;
    int line = 0;
    int first_long_line = 0;
    int longest_kept = 0;
};

char* read_line(char* buffer, int size, void* stream) {
    auto* r = static_cast<LineReader*>(stream);
    if (r->next == r->end || size < 4) return nullptr;
    const void* newline = std::memchr(r->next, '\n', static_cast<std::size_t>(r->end - r->next));
    const char* line_end = newline != nullptr ? static_cast<const char*>(newline) + 1 : r->end;
    std::size_t length = static_cast<std::size_t>(line_end - r->next);
    ++r->line;
    // Room for the characters and "\r\n" and the terminator.
    const std::size_t room = static_cast<std::size_t>(size) - 3;
    std::size_t content = length;
    while (content > 0 && (r->next[content - 1] == '\n' || r->next[content - 1] == '\r')) --content;
    if (content > room) {
        if (r->first_long_line == 0) {
            r->first_long_line = r->line;
            r->longest_kept = static_cast<int>(room);
        }
        length = room;
    }
    std::memcpy(buffer, r->next, length);
    buffer[length] = '\0';
    r->next = line_end;
    return buffer;
}

std::uint16_t copy_bounded(const char* text, char* buffer, std::uint16_t size) {
    if (size == 0) return 0;
    std::size_t n = std::strlen(text);
    if (n >= size) n = size - 1u;
    std::memcpy(buffer, text, n);
    buffer[n] = '\0';
    return static_cast<std::uint16_t>(n);
}

}  // namespace

Profile Profile::read(const char* path) {
    try {
        const Location where = path != nullptr ? Location{path, true} : profile_location();
        std::string text;
        if (where.path.empty() || !read_file(where, text)) return Profile{};
        return from_text(where.path, text);
    } catch (const std::exception& e) {
        warn("the profile", e.what());
        return Profile{};
    }
}

Profile Profile::from_text(const std::string& name, const std::string& text) {
    Profile profile;
    profile.name_ = name;
    std::string decoded;
    int lost_line = 0;
    const bool utf16_text = looks_like_utf16(text);
    if (utf16_text) {
        std::optional<Utf16Text> utf16 = utf16_to_utf8(text);
        if (!utf16) {
            warn_unreadable(name, "UTF-16 text that cannot be read");
            return profile;
        }
        decoded = std::move(utf16->text);
        lost_line = utf16->first_lost_line;
    }
    const std::string& utf8 = utf16_text ? decoded : text;
    struct Parse {
        Profile* profile;
        LineReader reader;
    } parse{&profile, {utf8.data(), utf8.data() + utf8.size()}};
    const auto on_entry = [](void* user, const char* section, const char* key, const char* value) -> int {
        auto* p = static_cast<Parse*>(user);
        p->profile->entries_.push_back(Entry{section, key, value, p->reader.line});
        return 1;
    };
    const int first_error = ini_parse_stream(read_line, &parse.reader, on_entry, &parse);
    const int long_line = parse.reader.first_long_line;
    // Only the first line the reader could not take whole is reported.
    const auto first = [](int a, int b) { return a > 0 && (b == 0 || a < b); };
    if (first(lost_line, first_error) && first(lost_line, long_line)) {
        warn_at(name, lost_line, "half of a UTF-16 surrogate pair alone; line ignored");
    } else if (first(first_error, long_line)) {
        warn_at(name, first_error, "not a setting (KEY=VALUE), a [SECTION] or a ; comment; line ignored");
    } else if (long_line > 0) {
        warn_at(name, long_line,
                "longer than " + std::to_string(parse.reader.longest_kept) + " characters; only its beginning is read");
    }
    return profile;
}

const Profile::Entry* Profile::find(const char* application, const char* key) const {
    for (const Entry& e : entries_) {
        if (e.application == application && e.key == key) return &e;
    }
    return nullptr;
}

std::uint16_t Profile::query_string(const char* application, const char* key, const char* default_text, char* buffer,
                                    std::uint16_t size) const {
    const Entry* e = find(application, key);
    if (e != nullptr && !e->value.empty()) return copy_bounded(e->value.c_str(), buffer, size);
    copy_bounded(default_text, buffer, size);
    return 0;
}

void Profile::report(const char* application, const char* key, const char* problem) const {
    const Entry* e = find(application, key);
    if (e != nullptr) {
        warn_at(name_, e->line, problem);
    } else {
        warn(name_.empty() ? "the profile" : name_.c_str(), problem);
    }
}

}  // namespace kalven::platform
