// The files the command reads whole as data (--profile, --cells): regular
// files only. The type is looked at before the file is opened and again on
// the file opened, which is opened without waiting for a writer, so a FIFO
// or a device (/dev/zero) is never read or waited on.
#pragma once

#include <string>

namespace kalven_command {

// A file descriptor for reading the regular file at `path`, or -1 with the
// reason ("No such file or directory", "Is a directory", "not a regular
// file").
int open_regular_file(const std::string& path, std::string& reason);

}  // namespace kalven_command
