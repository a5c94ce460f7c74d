#include "cell_options.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>

#include "csv_cells.h"

namespace kalven_command {
namespace {

// The whole file; false with errno's text.
bool read_file(const std::string& path, std::string& content, std::string& error) {
    const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        error = std::strerror(errno);
        return false;
    }
    content.clear();
    char block[65536];
    for (;;) {
        const ssize_t n = read(fd, block, sizeof block);
        if (n == 0) break;
        if (n < 0) {
            if (errno == EINTR) continue;
            error = std::strerror(errno);
            close(fd);
            return false;
        }
        content.append(block, static_cast<std::size_t>(n));
    }
    close(fd);
    return true;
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
            continue;
        }
        std::string csv;
        if (!read_file(option.argument, csv, reason)) {
            std::fprintf(stderr, "kalven: cannot read %s: %s\n", option.argument.c_str(), reason.c_str());
            return Status::io_error;
        }
        CsvProblem problem;
        if (!read_csv_cells(csv, user, sheet, problem)) {
            std::fprintf(stderr, "kalven: %s:%zu: field %zu: %s\n", option.argument.c_str(), problem.line,
                         problem.field, problem.reason.c_str());
            return Status::io_error;
        }
    }
    return Status::ok;
}

}  // namespace kalven_command
