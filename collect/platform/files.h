// Files, modules and the environment, a part of GATHRA's platform: loading
// the library's own module by name, the library file's full path, deleting
// and creating files, and the environment's variables.
//
// What every implementation must give:
//   - DosLoadModule knows the module "GATHRA" (in any letter case) as this
//     library; DosQueryModuleName gives the library file's full path.
//   - create_file writes a new file, for the user alone to read, and never
//     replaces one nor writes through a symbolic link: it is what
//     GpiSaveMetaFile writes with.
//   - last_error_text says, in the host's words, why the last failed call
//     of this part failed ("Permission denied"); empty when none failed.
#pragma once

#include <cstdint>
#include <span>
#include <string>

#include "collect/platform/pm_types.h"

namespace gathra::pm {

// The handle DosLoadModule gives for the library itself.
inline constexpr HMODULE library_module_handle = 0x4D0001;

class Files {
public:
    virtual ~Files() = default;

    virtual APIRET DosLoadModule(char* failing_name, std::uint32_t size, const char* module_name, HMODULE* module) = 0;
    virtual APIRET DosQueryModuleName(HMODULE module, std::uint32_t size, char* buffer) = 0;
    virtual APIRET DosDelete(const char* file_name) = 0;
    // The value of the environment variable `name`: NO_ERROR and *value, or
    // ERROR_ENVVAR_NOT_FOUND. The value stays valid until the next call.
    virtual APIRET DosScanEnv(const char* name, const char** value) = 0;

    virtual APIRET create_file(const char* file_name, std::span<const std::uint8_t> bytes) = 0;
    virtual std::string last_error_text() const = 0;
};

}  // namespace gathra::pm
