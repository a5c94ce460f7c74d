// Real windows on the X11 desktop, as a platform of SHOWCCDIALOG. This
// header names no toolkit type, so the platform choice can include it.
#pragma once

#include <string>

#include "collect/platform/platform.h"

namespace gathra {

// The X11 desktop of this process, opened on the first call that can open
// it and kept as long as the process lives. nullptr when it cannot be
// opened now (DISPLAY
// unset, no X server there or one that does not answer within 3 seconds,
// or a toolkit already running on another kind of display); `failure`
// then says why, in words for standard error.
pm::Platform* x11_desktop(std::string& failure);

}  // namespace gathra
