// Real windows on the X11 desktop, as a platform of SHOWCCDIALOG. This
// header names no toolkit type, so the platform choice can include it.
#pragma once

#include "collect/platform/platform.h"

namespace gathra {

// The X11 desktop of this process, opened on the first call: nullptr when
// no X11 display can be opened (DISPLAY unset, no server there, or a
// toolkit already running on another kind of display). Lives as long as
// the process.
pm::Platform* x11_desktop();

}  // namespace gathra
