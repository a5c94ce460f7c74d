// kalven: evaluates formulas with the engine and prints one result text per
// line. Formulas come from the command line, from files or, one per line,
// from standard input; on a terminal it is an interactive session. It uses
// the engine as any C++ host does: libkalven.so through kalven.hpp.
#include <unistd.h>

#include <clocale>
#include <cstdio>
#include <optional>

#include "batch.h"
#include "cell_options.h"
#include "computed_sheet.h"
#include "engine_messages.h"
#include "kalven/kalven.hpp"
#include "options.h"
#include "output.h"
#include "profile_keys.h"
#include "regular_file.h"
#include "rows.h"
#include "session.h"
#include "status.h"
#include "user_text.h"

using namespace kalven_command;

namespace {

// A profile named on the command line must be a regular file that can be
// read: the library itself falls back to the defaults, which would hide a
// mistyped name.
bool profile_readable(const std::string& path) {
    std::string reason;
    const int fd = open_regular_file(path, reason);
    if (fd < 0) {
        std::fprintf(stderr, "kalven: cannot read the profile %s: %s\n", path.c_str(), reason.c_str());
        return false;
    }
    close(fd);
    return true;
}

bool interactive(const Options& options) {
    return options.formulas.empty() && options.sources.empty() && !options.json && isatty(STDIN_FILENO) &&
           isatty(STDOUT_FILENO);
}

}  // namespace

int main(int argc, char** argv) {
    std::setlocale(LC_ALL, "");
    Options options;
    switch (parse_options(argc, argv, options)) {
        case ParseResult::exit_ok:
            return exit_code(Output().finish());
        case ParseResult::usage_error:
            return exit_code(Status::usage_error);
        case ParseResult::run:
            break;
    }

    keep_engine_messages();
    // The command converts the user's texts itself (user_text.h), so that
    // its messages name the characters and count them.
    kalven::Engine engine(kalven::Encoding::code_page);
    if (!engine) {
        std::fprintf(stderr, "kalven: the engine could not create an instance: %s\n",
                     kalven_result_text(engine.creation_code()));
        return exit_code(Status::internal_error);
    }
    if (options.has_profile) {
        if (!profile_readable(options.profile)) return exit_code(Status::io_error);
        engine.read_profile(options.profile);  // the library reports what it cannot use
    }
    // The function mode: --functions, else the profile's [KALVEN] Functions.
    std::optional<kalven::FunctionMode> functions = options.functions;
    if (!functions) functions = profile_function_mode(profile_location(options.profile).path);
    if (functions) engine.set_function_mode(*functions);
    if (options.seed) engine.seed_random(*options.seed);

    if (options.sheet) {
        Output output;
        const Status status = run_sheet(options, engine, output);
        return exit_code(worst(status, output.finish()));
    }

    // Without any cell, references stay NA, as the engine gives them. The
    // cells' texts are read in the code page the profile gave.
    Sheet sheet;
    if (const Status loaded = load_cell_options(options, UserText(engine, options.encoding), sheet);
        loaded != Status::ok) {
        return exit_code(loaded);
    }
    if (sheet.read_by_engine()) engine.set_cells(sheet.reader());

    if (interactive(options)) {
        SessionSettings settings;
        settings.bytecode = options.bytecode;
        settings.profile = options.profile;
        settings.has_profile = options.has_profile;
        return exit_code(run_session(engine, options.encoding, sheet, settings));
    }
    Output output;
    const Sheet* cells = sheet.read_by_engine() ? &sheet : nullptr;
    const Status status =
        options.rows ? run_rows(options, engine, cells, output) : run_batch(options, engine, cells, output);
    return exit_code(worst(status, output.finish()));
}
