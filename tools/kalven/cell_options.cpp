/*
 * Fills the sheet from the command line's cell options, one after another, and stops at the first
 * that fails, with the cells set before it still in the sheet. A file's text goes through a
 * CsvReader to read_csv_cells, which sets its cells only once the whole text has been read. Each
 * failure is printed here, and the returned status tells the caller which kind it was.
 */
#include "cell_options.h"

#include <unistd.h>

#include <cstdio>
#include <string>

#include "csv_cells.h"
#include "output.h"
#include "regular_file.h"

namespace kalven_command {
namespace {

// The cells of one --cells file, or of standard input for "-".
Status load_csv_file(const std::string& path, char delimiter, const UserText& user, Sheet& sheet) {
    const bool standard_input = path == "-";
    std::string reason;
    const int fd = standard_input ? STDIN_FILENO : open_regular_file(path, reason);
    if (fd < 0) {
        std::fprintf(stderr, "kalven: cannot read %s: %s\n", path.c_str(), reason.c_str());
        return Status::io_error;
    }
    CsvReader reader(fd, delimiter);
    CsvProblem problem;
    const bool read = read_csv_cells(reader, user, sheet, problem);
    // The reader holds its own copy of the read's errno, so closing first loses nothing that is
    // reported below.
    if (!standard_input) close(fd);
    if (read) return Status::ok;
    // A read error leaves `problem` unset, so it is tested before the place in the file is
    // printed.
    if (reader.error() != 0) {
        std::fprintf(stderr, "kalven: cannot read %s: %s\n", standard_input ? "standard input" : path.c_str(),
                     error_text(reader.error()).c_str());
    } else {
        std::fprintf(stderr, "kalven: %s:%zu: field %zu: %s\n", path.c_str(), problem.line, problem.field,
                     problem.reason.c_str());
    }
    return Status::io_error;
}

}  // namespace

Status load_cell_options(const Options& options, const UserText& user, Sheet& sheet) {
    for (const CellOption& option : options.cells) {
        std::string reason;
        if (!option.from_file) {
            if (!set_cell_assignment(option.argument, user, sheet, reason)) {
                std::fprintf(stderr, "kalven: --cell %s: %s\nTry 'kalven --help'.\n", option.argument.c_str(),
                             reason.c_str());
                return Status::usage_error;
            }
            // An assignment is complete here; what follows is for files.
            continue;
        }
        if (const Status loaded = load_csv_file(option.argument, options.delimiter, user, sheet);
            loaded != Status::ok) {
            return loaded;
        }
    }
    // Cells given, even none (an empty file), make a sheet: its empty cells
    // are 0, as they are to every host that gives the engine cells.
    if (!options.cells.empty()) sheet.mark_given();
    return Status::ok;
}

}  // namespace kalven_command
