// Reading the national settings, and the engine's own keys, from the
// system profile into an instance.
#pragma once

#include "base/national_settings.h"

namespace kalven {

struct Instance;

// Reads the three settings from the system profile into the instance, and
// with them the engine's own keys under "KALVEN": "SortOrder" (the active
// collation table) and "CodePage" (upper-casing of formula texts). A
// non-null `profile` names the INI file to read them from instead.
void read_national_settings(Instance& in, const char* profile = nullptr);

// The profile-change notice: re-reads when the name is null or "INTL" in any
// case of a to z.
void handle_profile_change(Instance& in, const char* application);

}  // namespace kalven
