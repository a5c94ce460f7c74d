// The files the platform writes and deletes for the dialogs: the real
// file system, with the presentation manager's results.
#pragma once

#include <cstdint>
#include <vector>

#include "collect/platform/pm_types.h"

namespace gathra {

// Creates the file and writes the bytes. Like the presentation manager's
// metafile save, it never replaces a file: false when the file exists or
// cannot be written in full.
bool write_new_file(const char* file_name, const std::vector<std::uint8_t>& bytes);

// Deletes the file: NO_ERROR, ERROR_FILE_NOT_FOUND when there is no such
// file (or no name), else ERROR_ACCESS_DENIED.
pm::APIRET delete_file(const char* file_name);

}  // namespace gathra
