/*
 * Picks the platform to run on: an installed one wins, otherwise GATHRA_PLATFORM is read afresh at
 * each call. A null result means there is none, and the reason has then already gone to stderr.
 */
#include "collect/platform/platform_selection.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "collect/platform/sim/sim_desktop.h"
#if GATHRA_HAVE_X11
#include "collect/platform/x11/x11_platform.h"
#endif

namespace gathra {
namespace {

pm::Platform* installed = nullptr;

pm::Platform* none(const std::string& why) {
    std::fprintf(stderr, "gathra: %s\n", why.c_str());
    return nullptr;
}

// The empty simulated desktop: no source window, and the user closes the
// dialog at once. It runs in the host's environment.
pm::Platform& empty_simulated_desktop() {
    static SimDesktop desktop;
    // A static's initializer runs once, so the comma expression switches the shared desktop to the
    // host's environment at the first call only.
    static const bool in_host_environment = (desktop.use_host_environment(), true);
    (void)in_host_environment;
    return desktop;
}

pm::Platform* real_desktop() {
#if GATHRA_HAVE_X11
    std::string failure;
    if (pm::Platform* x11 = x11_desktop(failure)) return x11;
    return none(failure);
#else
    return none("this library was built without the X11 desktop; GATHRA_PLATFORM=sim chooses the simulated one");
#endif
}

}  // namespace

pm::Platform* entry_platform() {
    if (installed != nullptr) return installed;
    const char* choice = std::getenv("GATHRA_PLATFORM");
    // Unset and empty count as "x11". The comparison is case-sensitive, so "X11" ends in the
    // unknown-platform message.
    if (choice == nullptr || choice[0] == '\0' || std::strcmp(choice, "x11") == 0) return real_desktop();
    if (std::strcmp(choice, "sim") == 0) return &empty_simulated_desktop();
    return none(std::string("unknown platform \"") + choice + "\" in GATHRA_PLATFORM (sim or x11)");
}

// Passing the returned pointer back restores the earlier state; nullptr returns the choice to the
// environment.
pm::Platform* install_platform(pm::Platform* platform) {
    pm::Platform* previous = installed;
    installed = platform;
    return previous;
}

}  // namespace gathra
