// kalven: evaluates formulas with the engine and prints one result text per
// line. Formulas come from the command line, from files or, one per line,
// from standard input; on a terminal it is an interactive session. It uses
// the engine as any host does: libkalven.so through kalven.h.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <clocale>
#include <cstdio>
#include <cstring>

#include "batch.h"
#include "calculator.h"
#include "cell_options.h"
#include "encoding.h"
#include "options.h"
#include "output.h"
#include "session.h"
#include "status.h"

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

    std::string warning;
    TextEncoding encoding = TextEncoding::for_locale(options.raw, warning);
    if (!warning.empty()) std::fprintf(stderr, "kalven: %s\n", warning.c_str());

    Calculator calculator;
    if (calculator.creation_code() != KALVEN_OK) {
        std::fprintf(stderr, "kalven: the engine could not create an instance: %s\n",
                     kalven_result_text(calculator.creation_code()));
        return exit_code(Status::internal_error);
    }
    if (options.has_profile) {
        if (!profile_readable(options.profile)) return exit_code(Status::io_error);
        calculator.read_profile(options.profile.c_str());  // the library reports what it cannot use
    }

    // Without any cell, references stay NA, as the engine gives them.
    Sheet sheet;
    if (const Status loaded = load_cell_options(options, encoding, sheet); loaded != Status::ok) {
        return exit_code(loaded);
    }
    if (!sheet.empty()) calculator.use_cells(&sheet);

    if (interactive(options)) {
        SessionSettings settings;
        settings.bytecode = options.bytecode;
        settings.profile = options.profile;
        settings.has_profile = options.has_profile;
        return exit_code(run_session(calculator, encoding, sheet, settings));
    }
    Output output;
    const Status status = run_batch(options, calculator, encoding, output);
    return exit_code(worst(status, output.finish()));
}
