#include "regular_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "output.h"

namespace kalven_command {
namespace {

// Empty for a regular file, else why it is refused.
std::string refusal(const struct stat& st) {
    if (S_ISDIR(st.st_mode)) return error_text(EISDIR);
    if (!S_ISREG(st.st_mode)) return "not a regular file";
    return {};
}

}  // namespace

int open_regular_file(const std::string& path, std::string& reason) {
    struct stat st {};
    if (stat(path.c_str(), &st) != 0) {
        reason = error_text(errno);
        return -1;
    }
    if (reason = refusal(st); !reason.empty()) return -1;
    const int fd = open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0) {
        reason = error_text(errno);
        return -1;
    }
    // The name may have been given to another file in between.
    if (fstat(fd, &st) != 0) {
        reason = error_text(errno);
    } else {
        reason = refusal(st);
    }
    // A regular file never makes a read wait: blocking reads again.
    if (reason.empty() && fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) & ~O_NONBLOCK) != 0) reason = error_text(errno);
    if (!reason.empty()) {
        close(fd);
        return -1;
    }
    return fd;
}

}  // namespace kalven_command
