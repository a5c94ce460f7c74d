// Files, modules and the environment of the host system: the library's
// own file as the dynamic loader knows it, the real file system and the
// process's environment. A simulated desktop derives from it to give
// another library path or environment and to log what happens to files.
#pragma once

#include <cstdint>
#include <span>
#include <string>

#include "collect/platform/files.h"

namespace gathra {

class HostFiles : public pm::Files {
public:
    pm::APIRET DosLoadModule(char* failing_name, std::uint32_t size, const char* module_name,
                             pm::HMODULE* module) override;
    pm::APIRET DosQueryModuleName(pm::HMODULE module, std::uint32_t size, char* buffer) override;
    // Deletes the file: NO_ERROR, ERROR_FILE_NOT_FOUND when there is no such
    // file (or no name), else ERROR_ACCESS_DENIED.
    pm::APIRET DosDelete(const char* file_name) override;
    pm::APIRET DosScanEnv(const char* name, const char** value) override;
    // Creates the file, mode 0600, and writes the bytes; NO_ERROR, or
    // ERROR_ACCESS_DENIED when the name exists (a symbolic link included,
    // which is never followed) or the file cannot be written in full (it is
    // then removed again).
    pm::APIRET create_file(const char* file_name, std::span<const std::uint8_t> bytes) override;
    std::string last_error_text() const override;

protected:
    // The path DosQueryModuleName gives; empty when it is not known.
    virtual std::string module_path() const;
    // Whether DosLoadModule finds the library.
    virtual bool module_loadable() const { return true; }
    // The environment variable's value; nullptr when it is not set.
    virtual const char* environment(const char* name) const;
    // Records why a call failed: an errno value, 0 for none.
    void set_error(int error) { error_ = error; }

private:
    int error_ = 0;
};

// Copies at most size - 1 characters of `text` and a terminator.
void copy_bounded(const std::string& text, char* buffer, std::size_t size);

}  // namespace gathra
