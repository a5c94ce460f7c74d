/*
 * Answers module, environment and file calls from the host system and reduces errno values to a
 * few APIRET codes. Where the finer reason is kept, it goes through set_error to last_error_text.
 * Success does not clear it, and some failures do not set it, so the text belongs to the latest
 * recorded failure.
 */
#include "collect/platform/common/host_files.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>

#include "collect/platform/common/module_identity.h"

namespace gathra {

using namespace pm;

namespace {

constexpr char library_module_name[] = "GATHRA";

bool same_name_ignoring_case(const char* a, const char* b) {
    for (; *a != '\0' && *b != '\0'; ++a, ++b) {
        // Folds ASCII letters only, whatever the locale, so "gathra" matches "GATHRA".
        const auto up = [](char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c; };
        if (up(*a) != up(*b)) return false;
    }
    // Equal only if both strings ended together: "GATH" stops at its terminator against 'R' and
    // differs.
    return *a == *b;
}

}  // namespace

void copy_bounded(const std::string& text, char* buffer, std::size_t size) {
    if (buffer == nullptr || size == 0) return;
    // One byte is kept for the terminator: "GATHRA" into 4 bytes gives "GAT". The test for size 0
    // above keeps size - 1 from wrapping.
    const std::size_t n = std::min(text.size(), size - 1);
    std::memcpy(buffer, text.data(), n);
    buffer[n] = '\0';
}

std::string HostFiles::module_path() const { return own_module_path(); }

const char* HostFiles::environment(const char* name) const { return std::getenv(name); }

APIRET HostFiles::DosLoadModule(char* failing_name, std::uint32_t size, const char* module_name, HMODULE* module) {
    if (module == nullptr || module_name == nullptr) return ERROR_MOD_NOT_FOUND;
    if (!module_loadable() || !same_name_ignoring_case(module_name, library_module_name)) {
        // Hands back the name that failed, cut to fit; failing_name may be null, which
        // copy_bounded ignores.
        copy_bounded(module_name, failing_name, size);
        return ERROR_MOD_NOT_FOUND;
    }
    *module = library_module_handle;
    return NO_ERROR;
}

APIRET HostFiles::DosQueryModuleName(HMODULE module, std::uint32_t size, char* buffer) {
    if (module != library_module_handle || buffer == nullptr) return ERROR_MOD_NOT_FOUND;
    const std::string path = module_path();
    if (path.empty()) {
        set_error(ENOENT);
        return ERROR_MOD_NOT_FOUND;
    }
    // The terminator counts, so a path of 20 characters needs size 21. A short buffer is refused
    // and left untouched rather than given a cut path.
    if (path.size() + 1 > size) {
        set_error(ENAMETOOLONG);
        return ERROR_BAD_LENGTH;
    }
    copy_bounded(path, buffer, size);
    return NO_ERROR;
}

APIRET HostFiles::DosDelete(const char* file_name) {
    if (file_name == nullptr) return ERROR_FILE_NOT_FOUND;
    if (::unlink(file_name) == 0) return NO_ERROR;
    // Saved at once, before another call can change errno.
    const int error = errno;
    set_error(error);
    return error == ENOENT || error == ENOTDIR ? ERROR_FILE_NOT_FOUND : ERROR_ACCESS_DENIED;
}

APIRET HostFiles::DosScanEnv(const char* name, const char** value) {
    const char* found = name == nullptr ? nullptr : environment(name);
    // On success the caller gets a pointer to the variable's own storage, not a copy to free.
    if (found == nullptr || value == nullptr) return ERROR_ENVVAR_NOT_FOUND;
    *value = found;
    return NO_ERROR;
}

APIRET HostFiles::create_file(const char* file_name, std::span<const std::uint8_t> bytes) {
    if (file_name == nullptr) return ERROR_FILE_NOT_FOUND;
    // The file is the user's alone, even in a directory others share (the
    // picture may be private): created 0600 and set to exactly that whatever
    // the umask. O_EXCL never opens a file that exists, and so never follows
    // a symbolic link planted at the name.
    constexpr mode_t users_alone = S_IRUSR | S_IWUSR;
    const int fd = ::open(file_name, O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, users_alone);
    if (fd < 0) {
        set_error(errno);
        return ERROR_ACCESS_DENIED;
    }
    int error = ::fchmod(fd, users_alone) == 0 ? 0 : errno;
    std::size_t done = 0;
    while (error == 0 && done < bytes.size()) {
        // A write may take only part: if 60 of 100 bytes go, the next call offers 40 from offset
        // 60. An interrupted call is repeated, and a return of 0 becomes EIO so the loop ends.
        const ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0)
            error = n < 0 ? errno : EIO;
        else
            done += static_cast<std::size_t>(n);
    }
    // Closing can report a late write failure; an earlier error takes precedence.
    if (::close(fd) != 0 && error == 0) error = errno;
    if (error == 0) return NO_ERROR;
    ::unlink(file_name);
    // Uses the saved error, since the unlink may have changed errno.
    set_error(error);
    return ERROR_ACCESS_DENIED;
}

std::string HostFiles::last_error_text() const { return error_ == 0 ? std::string{} : std::strerror(error_); }

}  // namespace gathra
