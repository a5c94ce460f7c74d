// The interactive session on a terminal: a formula per line, its result or
// its failure with a caret under the column, and commands that begin with
// ":" (:help lists them).
#pragma once

#include <string>

#include "calculator.h"
#include "encoding.h"
#include "sheet.h"
#include "status.h"

namespace kalven_command {

struct SessionSettings {
    bool bytecode = false;  // the bytecode beside each result (:bytecode toggles it)
    std::string profile;    // the profile the settings came from, as --profile named it; empty: the default search
    bool has_profile = false;
};

// `sheet` holds the cells the command line gave; :set and :unset change it.
Status run_session(Calculator& calculator, TextEncoding& encoding, Sheet& sheet, const SessionSettings& settings);

}  // namespace kalven_command
