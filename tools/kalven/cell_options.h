// The cells the command line gives: each --cell NAME=VALUE and each --cells
// FILE.csv, in the order given, a later one overriding an earlier one.
#pragma once

#include "options.h"
#include "sheet.h"
#include "status.h"
#include "user_text.h"

namespace kalven_command {

// Sets the options' cells in the sheet. A --cell that is no NAME=VALUE is a
// usage error; a file that cannot be read, or whose text cannot give its
// cells, an I/O error: each is reported on standard error.
Status load_cell_options(const Options& options, const UserText& user, Sheet& sheet);

}  // namespace kalven_command
