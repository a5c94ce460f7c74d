#include "collect/platform/platform_selection.h"

#include "collect/platform/sim_desktop.h"

namespace gathra {
namespace {

pm::Platform* installed = nullptr;

pm::Platform& default_platform() {
  // Real windows join here: when DISPLAY is set and GATHRA_PLATFORM is not
  // "sim". For now every process gets an empty simulated desktop.
  static SimDesktop desktop;
  return desktop;
}

}  // namespace

pm::Platform& entry_platform() { return installed != nullptr ? *installed : default_platform(); }

pm::Platform* install_platform(pm::Platform* platform) {
  pm::Platform* previous = installed;
  installed = platform;
  return previous;
}

}  // namespace gathra
