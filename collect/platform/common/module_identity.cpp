#include "collect/platform/common/module_identity.h"

#include <dlfcn.h>
#include <limits.h>
#include <stdlib.h>
#include <unistd.h>

namespace gathra {
namespace {

void anchor() {}

}  // namespace

std::string own_module_path() {
    Dl_info info{};
    if (dladdr(reinterpret_cast<void*>(&anchor), &info) != 0 && info.dli_fname != nullptr &&
        info.dli_fname[0] != '\0') {
        // The path the library was loaded by, as the loader keeps it; only a
        // relative one is resolved, so a directory reached through a link keeps
        // the name it was given.
        if (info.dli_fname[0] == '/') return info.dli_fname;
        char resolved[PATH_MAX];
        if (realpath(info.dli_fname, resolved) != nullptr) return resolved;
    }
    // Linked into a program, the loader may give only the name it was started by.
    char exe[PATH_MAX];
    const ssize_t n = readlink("/proc/self/exe", exe, sizeof exe - 1);
    if (n <= 0) return {};
    exe[n] = '\0';
    return exe;
}

}  // namespace gathra
