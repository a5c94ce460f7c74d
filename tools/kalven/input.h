// Input lines, read from a file descriptor in blocks: one formula per line,
// a line feed or a carriage return and line feed ending it; a final line
// without either counts too.
//
// Each byte is read once and looked at once. A line longer than
// longest_line bytes is kept up to there and marked cut; the rest of it is
// read past and dropped, so no line costs more memory than that, whatever
// the input.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

namespace kalven_command {

// More than any formula the engine takes (241 characters after its "+",
// each up to four bytes in UTF-8), with room for blanks around it.
inline constexpr std::size_t longest_line = 4096;

struct InputLine {
    std::size_t number = 0;  // from 1
    std::string text;        // without its line end; the first longest_line bytes of a cut line
    bool cut = false;        // the line was longer: the rest of it was dropped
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
    // Finds the lines in the bytes not yet looked at.
    void scan(std::vector<InputLine>& lines, std::size_t limit);
    void take(std::size_t end, std::size_t next, std::vector<InputLine>& lines);
    bool read_more();

    int fd_;
    std::string buffer_;
    std::size_t start_ = 0;    // the first byte of the line being read
    std::size_t scanned_ = 0;  // the bytes from start_ on looked at, none of them a line feed
    std::size_t line_ = 0;
    bool skipping_ = false;  // dropping the rest of a cut line
    bool end_ = false;
    int error_ = 0;
};

}  // namespace kalven_command
