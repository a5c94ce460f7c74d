/*
 * Finds one text in an INI file: the parser calls back for each entry, and the first match is kept
 * in a lookup record on the caller's stack. Nothing is cached, so each query chooses the path and
 * parses the file again, and an edit shows at the next query.
 */
#include "engine/platform/profile.h"

#include <ini.h>

#include <cstdlib>
#include <cstring>
#include <string>

namespace kalven::platform {
namespace {

std::string profile_path() {
    // Set but empty, this variable still decides: the path is empty and the default text is used,
    // with no fallback to the other places.
    if (const char* named = std::getenv("KALVEN_PROFILE")) return named;
    if (const char* config = std::getenv("XDG_CONFIG_HOME"); config && *config) {
        return std::string(config) + "/kalven/profile.ini";
    }
    if (const char* home = std::getenv("HOME"); home && *home) return std::string(home) + "/.config/kalven/profile.ini";
    return {};
}

struct Lookup {
    const char* application;
    const char* key;
    std::string value;
    bool found;
};

int on_entry(void* user, const char* section, const char* name, const char* value) {
    auto* lookup = static_cast<Lookup*>(user);
    if (!lookup->found && std::strcmp(section, lookup->application) == 0 && std::strcmp(name, lookup->key) == 0) {
        lookup->value = value;
        lookup->found = true;
    }
    // Nonzero tells the parser to go on; zero would count as an error and make ini_parse fail.
    return 1;
}

std::uint16_t copy_bounded(const char* text, char* buffer, std::uint16_t size) {
    if (size == 0) return 0;
    std::size_t n = std::strlen(text);
    // Leaves room for the terminator: "12345" with size 4 is cut to "123" and gives 3.
    if (n >= size) n = size - 1u;
    std::memcpy(buffer, text, n);
    buffer[n] = '\0';
    return static_cast<std::uint16_t>(n);
}

}  // namespace

std::uint16_t query_profile_string(const char* application, const char* key, const char* default_text, char* buffer,
                                   std::uint16_t size, const char* path) {
    Lookup lookup{application, key, {}, false};
    const std::string file = path != nullptr ? std::string(path) : profile_path();
    // A missing, unreadable or malformed file holds no value.
    const bool readable = !file.empty() && ini_parse(file.c_str(), on_entry, &lookup) == 0;
    if (readable && lookup.found && !lookup.value.empty()) return copy_bounded(lookup.value.c_str(), buffer, size);
    copy_bounded(default_text, buffer, size);
    return 0;
}

}  // namespace kalven::platform
