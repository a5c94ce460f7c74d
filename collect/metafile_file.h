// The metafile file "TEMP01.MET" beside the library.
//
// Its path is the library file's full path cut at the first occurrence of
// the module name "GATHRA", followed by "TEMP01.MET": a library installed
// as /opt/GATHRA.DLL puts it at /opt/TEMP01.MET. When the path does not
// hold the module name exactly (the usual /usr/lib/libgathra.so.1, or a
// name in another letter case), the file goes into the directory that holds
// the library file: /usr/lib/TEMP01.MET.
//
// The environment variable GATHRA_METAFILE_DIR, when set and not empty,
// names the directory instead (a system-wide install, whose library
// directory nobody may write): GATHRA_METAFILE_DIR=/var/tmp gives
// /var/tmp/TEMP01.MET.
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

inline constexpr char metafile_directory_variable[] = "GATHRA_METAFILE_DIR";

std::string metafile_path_for(std::string_view library_path);
// TEMP01.MET in `directory`.
std::string metafile_path_in(std::string_view directory);

// Loads the library's own module by name and builds the metafile's path
// from GATHRA_METAFILE_DIR or the library's full path. Nothing when the
// module cannot be loaded; an empty path when the library's full path
// cannot be had (then no file is touched, and the platform's file error
// text says why).
std::optional<std::string> locate_metafile(pm::Platform& pm);

}  // namespace gathra
