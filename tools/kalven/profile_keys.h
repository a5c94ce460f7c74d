// The profile as the command reads it for itself: where the library finds
// it, and the one key only the command takes, [KALVEN] Functions
// (complete or faithful). A library instance changes its function mode only
// through its host's call, so a user's file never changes what another host
// computes; the command is the user's own tool and takes it from there.
#pragma once

#include <optional>
#include <string>

#include "kalven/kalven.hpp"

namespace kalven_command {

// Where the settings come from: the file the library reads (`path`), or
// none, with why (`none`).
struct ProfileLocation {
    std::string path;  // empty: none
    std::string none;  // why there is none: "KALVEN_PROFILE is set but empty", "HOME is not set"
};

// The profile --profile names (empty: not given), else KALVEN_PROFILE's,
// else $XDG_CONFIG_HOME/kalven/profile.ini, else
// ~/.config/kalven/profile.ini, as the library looks for it.
ProfileLocation profile_location(const std::string& named);

// The function mode the profile's [KALVEN] Functions gives; nothing when
// the file cannot be read (the library reports that) or the key is absent
// or empty. A value that is neither mode is reported on standard error, in
// the library's words for its own keys, and gives nothing.
std::optional<kalven::FunctionMode> profile_function_mode(const std::string& path);

}  // namespace kalven_command
