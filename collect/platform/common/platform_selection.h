// Which platform SHOWCCDIALOG runs on.
//
// A program that links the library's objects (gathra-sim, the tests) may
// install a platform of its own, such as a scripted simulated desktop;
// otherwise the library chooses one on each call: real windows on the X11
// desktop when the library was built with them, the environment variable
// GATHRA_PLATFORM is not "sim" and an X11 display can be opened (it is
// opened once, on the first call that needs it); an empty simulated desktop
// otherwise.
#pragma once

#include "collect/platform/platform.h"

namespace gathra {

pm::Platform& entry_platform();

// Makes `platform` the one SHOWCCDIALOG uses, or with nullptr returns to the
// library's own choice. Returns the platform installed before (nullptr for
// the library's own). The caller keeps `platform` alive while installed.
pm::Platform* install_platform(pm::Platform* platform);

}  // namespace gathra
