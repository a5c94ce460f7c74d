// What a program that drives the simulated desktop itself may use: the
// scenario runner gathra-sim and the tests. It scripts a SimDesktop, installs
// it as the platform SHOWCCDIALOG runs on (and the one before back after),
// may give it the library-wide flags of this process instead of its own, and
// finds the metafile where the library writes it. Nothing else of the
// library's inside is meant for such a program.
#pragma once

#include "collect/metafile_file.h"                 // metafile_path_for, metafile_path_in
#include "collect/platform/common/shared_flags.h"  // SharedFlags::of_this_process
#include "collect/platform/platform_selection.h"   // install_platform
#include "collect/platform/sim/sim_desktop.h"      // SimDesktop, SimWindow
