// Standard output and standard error for the batch: each line's messages,
// then its output line, strictly in input order. Write errors are caught,
// at the end too (the close of standard output); a closed pipe ends the
// output quietly.
#pragma once

#include <string>
#include <vector>

#include "status.h"

namespace kalven_command {

// The text of an errno value; unlike std::strerror, safe on any thread.
std::string error_text(int error);

// What one input line gives.
struct LineReport {
    std::string out;  // its line on standard output, without the newline
    std::string err;  // its messages on standard error, each ending in a newline
    Status status = Status::ok;
};

class Output {
public:
    Output();

    // Writes the reports and flushes, so that a block is answered as soon as
    // it is done. False once writing has failed (reported then, unless the
    // reader closed the pipe): nothing more is written.
    bool write(const std::vector<LineReport>& reports);

    // False once writing has failed.
    bool ok() const { return !failed_; }

    // Flushes and closes standard output; io_error when any write failed.
    Status finish();

private:
    bool flush();
    bool fail(int error);

    bool failed_ = false;
};

}  // namespace kalven_command
