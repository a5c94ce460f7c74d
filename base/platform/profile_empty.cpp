// The profile of a platform without profile files (the WebAssembly build):
// it holds no value, so every setting takes its default, and it reports
// nothing. CMake builds it in place of profile.cpp, which reads the INI file
// with inih.
#include "base/platform/profile.h"

#include <cstring>

namespace kalven::platform {

Profile Profile::read(const char*) { return Profile{}; }

Profile Profile::from_text(const std::string& name, const std::string&) {
    Profile profile;
    profile.name_ = name;
    return profile;
}

const Profile::Entry* Profile::find(const char*, const char*) const { return nullptr; }

std::uint16_t Profile::query_string(const char*, const char*, const char* default_text, char* buffer,
                                    std::uint16_t size) const {
    if (size == 0) return 0;
    std::size_t n = std::strlen(default_text);
    if (n >= size) n = size - 1u;
    std::memcpy(buffer, default_text, n);
    buffer[n] = '\0';
    return 0;
}

void Profile::report(const char*, const char*, const char*) const {}

}  // namespace kalven::platform
