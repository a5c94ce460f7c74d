/*
 * Creates and deletes real files through POSIX calls, mapping failures to the presentation
 * manager's results.
 */
#include "collect/platform/platform_files.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstddef>

namespace gathra {

using namespace pm;

bool write_new_file(const char* file_name, const std::vector<std::uint8_t>& bytes) {
    if (file_name == nullptr) return false;
    const int fd = ::open(file_name, O_WRONLY | O_CREAT | O_EXCL, 0644);
    if (fd < 0) return false;
    bool ok = true;
    std::size_t done = 0;
    while (ok && done < bytes.size()) {
        const ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
        // Interrupted before any byte was written: try again from the same offset.
        if (n < 0 && errno == EINTR) continue;
        ok = n > 0;
        if (ok) done += static_cast<std::size_t>(n);
    }
    // Closing comes first, so the descriptor is released even after a failed write.
    return ::close(fd) == 0 && ok;
}

APIRET delete_file(const char* file_name) {
    if (file_name == nullptr) return ERROR_FILE_NOT_FOUND;
    if (::unlink(file_name) == 0) return NO_ERROR;
    const int error = errno;
    // With ENOTDIR a parent in the path is not a directory, so no such file exists.
    return error == ENOENT || error == ENOTDIR ? ERROR_FILE_NOT_FOUND : ERROR_ACCESS_DENIED;
}

}  // namespace gathra
