// The interactive session on a terminal: a formula per line, its result or
// its failure with a caret under the column, and commands that begin with
// ":" (:help lists them).
#pragma once

#include <string>

#include "kalven/kalven.hpp"
#include "sheet.h"
#include "status.h"
#include "user_text.h"

namespace kalven_command {

struct SessionSettings {
    bool bytecode = false;  // the bytecode beside each result (:bytecode toggles it)
    std::string profile;    // the profile the settings came from, as --profile named it; empty: the default search
    bool has_profile = false;
};

// `sheet` holds the cells the command line gave; :set and :unset change it,
// and the engine reads it while it holds any. The engine takes and gives its
// code page's bytes (kalven::Encoding::code_page).
Status run_session(kalven::Engine& engine, TextMode mode, Sheet& sheet, const SessionSettings& settings);

}  // namespace kalven_command
