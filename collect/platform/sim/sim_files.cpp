/*
 * Passes deletion and creation of files on to HostFiles and logs each named attempt with its
 * outcome in events_, in call order. For the library's path and the environment, values set on
 * this object take precedence.
 */
#include "collect/platform/sim/sim_files.h"

#include "collect/platform/common/module_identity.h"

namespace gathra {

using namespace pm;

std::string SimFiles::library_path() const { return library_path_ ? *library_path_ : own_module_path(); }

void SimFiles::set_environment(const std::string& name, std::optional<std::string> value) {
    if (value)
        environment_[name] = std::move(*value);
    else
        environment_.erase(name);
}

const char* SimFiles::environment(const char* name) const {
    auto it = environment_.find(name);
    if (it != environment_.end()) return it->second.c_str();
    // Erasing a name removes only the entry here: after use_host_environment, the host's value of
    // that name shows through again.
    return host_environment_ ? HostFiles::environment(name) : nullptr;
}

APIRET SimFiles::DosDelete(const char* file_name) {
    // Returns before the log, whose path is a std::string and cannot be built from null.
    if (file_name == nullptr) return ERROR_FILE_NOT_FOUND;
    const APIRET result = HostFiles::DosDelete(file_name);
    events_.push_back(
        {result == NO_ERROR ? SimFileEvent::Kind::deleted : SimFileEvent::Kind::delete_failed, file_name});
    return result;
}

APIRET SimFiles::create_file(const char* file_name, std::span<const std::uint8_t> bytes) {
    if (file_name == nullptr) return ERROR_FILE_NOT_FOUND;
    const APIRET result = HostFiles::create_file(file_name, bytes);
    events_.push_back({result == NO_ERROR ? SimFileEvent::Kind::saved : SimFileEvent::Kind::save_failed, file_name});
    return result;
}

}  // namespace gathra
