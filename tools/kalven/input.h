// Input lines, read from a file descriptor in blocks: one formula per line,
// a line feed or a carriage return and line feed ending it; a final line
// without either counts too.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

namespace kalven_command {

struct InputLine {
    std::size_t number = 0;  // from 1
    std::string text;        // without its line end
};

class LineReader {
public:
    // Reads fd, which the reader does not close.
    explicit LineReader(int fd) : fd_(fd) {}

    // The next lines into `lines` (replacing what it held): the complete
    // lines at hand, at most `limit`, reading only when none is. So a block
    // is as large as the input that has arrived, and a line typed into a
    // pipe is answered at once. False at the end of the input.
    bool next_block(std::vector<InputLine>& lines, std::size_t limit);

    // 0, or the errno of a failed read; the lines before it were delivered,
    // the unfinished line at the failure was not.
    int error() const { return error_; }

private:
    void take(std::size_t end, std::size_t next, std::vector<InputLine>& lines);

    int fd_;
    std::string buffer_;
    std::size_t start_ = 0;  // the first byte not yet delivered
    std::size_t line_ = 0;
    bool end_ = false;
    int error_ = 0;
};

}  // namespace kalven_command
