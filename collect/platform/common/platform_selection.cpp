/*
 * Gives the entry point its platform: an installed one first, otherwise a choice between X11 and
 * simulation.
 */
#include "collect/platform/common/platform_selection.h"

#include <cstdlib>
#include <cstring>

#include "collect/platform/sim/sim_desktop.h"
#if GATHRA_HAVE_X11
#include "collect/platform/x11/x11_platform.h"
#endif

namespace gathra {
namespace {

// Borrowed, never deleted here.
pm::Platform* installed = nullptr;

[[maybe_unused]] bool simulation_asked() {
    const char* choice = std::getenv("GATHRA_PLATFORM");
    return choice != nullptr && std::strcmp(choice, "sim") == 0;
}

pm::Platform& default_platform() {
    // Built on the first call, even if X11 is then chosen, and shared by later calls, so its state
    // carries over.
    static SimDesktop desktop;
#if GATHRA_HAVE_X11
    if (!simulation_asked()) {
        if (pm::Platform* x11 = x11_desktop()) return *x11;
    }
#endif
    return desktop;
}

}  // namespace

pm::Platform& entry_platform() { return installed != nullptr ? *installed : default_platform(); }

pm::Platform* install_platform(pm::Platform* platform) {
    // Returned so the caller can reinstall it afterwards.
    pm::Platform* previous = installed;
    installed = platform;
    return previous;
}

}  // namespace gathra
