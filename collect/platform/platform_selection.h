// Which platform SHOWCCDIALOG runs on.
//
// A program that links the library's objects (gathra-sim, the tests) may
// install a platform of its own, such as a scripted simulated desktop;
// otherwise the library chooses one when it is first used. Real windows on
// the X11 desktop are to be chosen when a display is available and the
// environment variable GATHRA_PLATFORM is not "sim"; until that layer
// exists, the choice is always an empty simulated desktop.
#pragma once

#include "collect/platform/platform.h"

namespace gathra {

pm::Platform& entry_platform();

// Makes `platform` the one SHOWCCDIALOG uses, or with nullptr returns to the
// library's own choice. Returns the platform installed before (nullptr for
// the library's own). The caller keeps `platform` alive while installed.
pm::Platform* install_platform(pm::Platform* platform);

}  // namespace gathra
