// kalven: evaluates formulas with the engine and prints one result text per
// line. Formulas come from the command line, from files or, one per line,
// from standard input; on a terminal it is an interactive session. It uses
// the engine as any C++ host does: libkalven.so through kalven.hpp.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <clocale>
#include <cstdio>
#include <cstring>

#include "batch.h"
#include "cell_options.h"
#include "engine_messages.h"
#include "kalven/kalven.hpp"
#include "options.h"
#include "output.h"
#include "session.h"
#include "status.h"
#include "user_text.h"

using namespace kalven_command;

namespace {

// A profile named on the command line must be a regular file that can be
// read: the library itself falls back to the defaults, which would hide a
// mistyped name. The type is looked at before opening, so a FIFO is never
// waited on.
bool profile_readable(const std::string& path) {
    const auto refuse = [&](const char* reason) {
        std::fprintf(stderr, "kalven: cannot read the profile %s: %s\n", path.c_str(), reason);
        return false;
    };
    struct stat st {};
    if (stat(path.c_str(), &st) != 0) return refuse(std::strerror(errno));
    if (S_ISDIR(st.st_mode)) return refuse(std::strerror(EISDIR));
    if (!S_ISREG(st.st_mode)) return refuse("not a regular file");
    const int fd = open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) return refuse(std::strerror(errno));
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

    // Without any cell, references stay NA, as the engine gives them. The
    // cells' texts are read in the code page the profile gave.
    Sheet sheet;
    if (const Status loaded = load_cell_options(options, UserText(engine, options.encoding), sheet);
        loaded != Status::ok) {
        return exit_code(loaded);
    }
    if (!sheet.empty()) engine.set_cells(sheet.reader());

    if (interactive(options)) {
        SessionSettings settings;
        settings.bytecode = options.bytecode;
        settings.profile = options.profile;
        settings.has_profile = options.has_profile;
        return exit_code(run_session(engine, options.encoding, sheet, settings));
    }
    Output output;
    const Status status = run_batch(options, engine, sheet.empty() ? nullptr : &sheet, output);
    return exit_code(worst(status, output.finish()));
}
