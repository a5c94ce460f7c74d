/*
 * Works out where the metafile goes, from the environment variable if it names a directory and
 * otherwise from the library's own path. The two path builders only handle strings;
 * locate_metafile asks the platform and picks between them.
 */
#include "collect/metafile_file.h"

#include <vector>

#include "collect/library_texts.h"

namespace gathra {

std::string metafile_path_for(std::string_view library_path) {
    // The first occurrence counts, even inside a directory name: /opt/GATHRA/lib/GATHRA.DLL gives
    // /opt/TEMP01.MET.
    const std::size_t at = library_path.find(module_name);
    if (at != std::string_view::npos) return std::string(library_path.substr(0, at)) + metafile_name;
    const std::size_t slash = library_path.rfind('/');
    // A path without a slash leaves the directory empty, so the result is the bare file name.
    const std::string_view directory =
        slash == std::string_view::npos ? std::string_view{} : library_path.substr(0, slash + 1);
    return std::string(directory) + metafile_name;
}

std::string metafile_path_in(std::string_view directory) {
    std::string path(directory);
    if (!path.empty() && path.back() != '/') path += '/';
    return path + metafile_name;
}

std::optional<std::string> locate_metafile(pm::Platform& pm) {
    char failing_name[256] = {};
    pm::HMODULE module = 0;
    // Done before the variable is looked at, so a failed load gives nothing even when a directory
    // is set.
    if (pm.DosLoadModule(failing_name, sizeof failing_name, module_name, &module) != pm::NO_ERROR) return std::nullopt;
    const char* directory = nullptr;
    if (pm.DosScanEnv(metafile_directory_variable, &directory) == pm::NO_ERROR && directory != nullptr &&
        directory[0] != '\0')
        return metafile_path_in(directory);
    std::vector<char> path(module_path_size, '\0');
    if (pm.DosQueryModuleName(module, module_path_size, path.data()) != pm::NO_ERROR || path[0] == '\0')
        return std::string{};
    return metafile_path_for(path.data());
}

}  // namespace gathra
