// Which platform SHOWCCDIALOG runs on. It lies above the platforms, the one
// part of the platform layer that knows them all (sim/, x11/); common/ knows
// none of them.
//
// A program that links the library's objects (gathra-sim, the tests) may
// install a platform of its own, such as a scripted simulated desktop.
// Otherwise the environment variable GATHRA_PLATFORM chooses, on each call:
// "sim" an empty simulated desktop (the user closes the dialog at once);
// "x11", empty or unset the X11 desktop, opened once, on the first call that
// needs it, when the library was built with it. When the chosen platform
// cannot be had there is none: entry_platform writes the reason to
// standard error as one line ("gathra: cannot open display \":977\"") and
// SHOWCCDIALOG returns 0, touching no file.
#pragma once

#include "collect/platform/platform.h"

namespace gathra {

// The platform of this call; nullptr, after the report, when there is none.
pm::Platform* entry_platform();

// Makes `platform` the one SHOWCCDIALOG uses, or with nullptr returns to the
// library's own choice. Returns the platform installed before (nullptr for
// the library's own). The caller keeps `platform` alive while installed.
pm::Platform* install_platform(pm::Platform* platform);

}  // namespace gathra
