// The simulated desktop's files, modules and environment: the real file
// system, logged; the library file at a path of the driver's choosing; an
// environment of its own, empty unless set.
#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "collect/platform/common/host_files.h"

namespace gathra {

struct SimFileEvent {
    enum class Kind : std::uint8_t { saved, deleted, delete_failed, save_failed } kind;
    std::string path;
};

class SimFiles : public HostFiles {
public:
    pm::APIRET DosDelete(const char* file_name) override;
    pm::APIRET create_file(const char* file_name, std::span<const std::uint8_t> bytes) override;

    void set_library_path(std::string path) { library_path_ = std::move(path); }
    // The library file's path: the one set, else the one the loader gives.
    std::string library_path() const;
    void set_module_loadable(bool loadable) { module_loadable_ = loadable; }
    // Sets the variable, or with nothing unsets it.
    void set_environment(const std::string& name, std::optional<std::string> value);
    // Variables not set here are the host process's.
    void use_host_environment() { host_environment_ = true; }

    const std::vector<SimFileEvent>& events() const { return events_; }

protected:
    std::string module_path() const override { return library_path(); }
    bool module_loadable() const override { return module_loadable_; }
    const char* environment(const char* name) const override;

private:
    std::optional<std::string> library_path_;
    bool module_loadable_ = true;
    std::map<std::string, std::string> environment_;
    bool host_environment_ = false;
    std::vector<SimFileEvent> events_;
};

}  // namespace gathra
