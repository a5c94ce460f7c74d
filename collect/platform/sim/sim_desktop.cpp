/*
 * Builds the simulated desktop's parts in dependency order, then attaches them to the platform
 * facade.
 */
#include "collect/platform/sim/sim_desktop.h"

namespace gathra {

SimDesktop::SimDesktop(std::int32_t width, std::int32_t height)
    : clipboard_(files_), windows_(*this, clipboard_, width, height), signals_(windows_) {
    attach(windows_, clipboard_, files_, signals_, own_flags_);
}

}  // namespace gathra
