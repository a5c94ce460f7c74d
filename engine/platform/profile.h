// The system profile: an INI file in which a section is an application and
// a key holds one text. Names are case-sensitive.
#pragma once

#include <cstdint>

namespace kalven::platform {

// Writes the value of `key` under `application` into buffer (at most size - 1
// characters and a terminator) and returns its length; returns 0 when the
// profile holds no value (no file, unreadable or malformed file, no such
// key, or an empty value) and then writes default_text instead.
//
// The profile is the file named by the environment variable KALVEN_PROFILE,
// else $XDG_CONFIG_HOME/kalven/profile.ini, else ~/.config/kalven/profile.ini;
// a non-null `path` names the file to read instead.
std::uint16_t query_profile_string(const char* application, const char* key, const char* default_text, char* buffer,
                                   std::uint16_t size, const char* path = nullptr);

}  // namespace kalven::platform
