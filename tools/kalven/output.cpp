#include "output.h"

#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

namespace kalven_command {

std::string error_text(int error) {
    char buffer[128];
    return strerror_r(error, buffer, sizeof buffer);  // the GNU one: the text, in buffer or a constant
}

Output::Output() {
    // Large blocks to a file or pipe; a terminal keeps its line buffering.
    if (!isatty(STDOUT_FILENO)) std::setvbuf(stdout, nullptr, _IOFBF, 64 * 1024);
}

bool Output::fail(int error) {
    failed_ = true;
    // A reader that closed the pipe wants no more; with SIGPIPE not ignored
    // the process has ended before this.
    if (error != EPIPE) std::fprintf(stderr, "kalven: cannot write the output: %s\n", error_text(error).c_str());
    return false;
}

bool Output::flush() {
    if (failed_) return false;
    if (std::fflush(stdout) != 0 || std::ferror(stdout)) return fail(errno);
    return true;
}

bool Output::write(const std::vector<LineReport>& reports) {
    if (failed_) return false;
    for (const LineReport& report : reports) {
        if (!report.err.empty()) {
            // What came before on standard output first, for a terminal
            // that shows both.
            if (!flush()) return false;
            std::fputs(report.err.c_str(), stderr);
        }
        std::fwrite(report.out.data(), 1, report.out.size(), stdout);
        std::fputc('\n', stdout);
        if (std::ferror(stdout)) return fail(errno);
    }
    return flush();
}

Status Output::finish() {
    flush();
    if (std::fclose(stdout) != 0 && !failed_) fail(errno);
    return failed_ ? Status::io_error : Status::ok;
}

}  // namespace kalven_command
