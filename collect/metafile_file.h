// The metafile file "TEMP01.MET" beside the library.
//
// Its path is the library file's full path cut at the first occurrence of
// the module name "GATHRA", followed by "TEMP01.MET": a library installed
// as /opt/GATHRA.DLL puts it at /opt/TEMP01.MET. When the path does not
// hold the module name exactly (the usual /usr/lib/libgathra.so.1, or a
// name in another letter case), the file goes into the directory that holds
// the library file: /usr/lib/TEMP01.MET.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "collect/platform/platform.h"

namespace gathra {

// The room for the library's full path: the host's path limit, terminator
// included.
inline constexpr std::uint32_t module_path_size = 4096;

std::string metafile_path_for(std::string_view library_path);

// Loads the library's own module by name and builds the metafile's path
// from its full path. Nothing when the module cannot be loaded; an empty
// path when its full path cannot be had (then no file is touched).
std::optional<std::string> locate_metafile(pm::Platform& pm);

}  // namespace gathra
