// CSV records read from a file descriptor as they come, each byte once:
// the fields of --cells (and of every CSV the command reads).
//
// The text is read as RFC 4180 says, with the delimiter of --delimiter
// (a comma unless it says otherwise): records ending with CR LF or LF (the
// last one may end with the input), a field in double quotation marks may
// hold delimiters, line breaks and doubled quotation marks. A UTF-8 byte
// order mark at the start is skipped. A record with more fields than a row
// has columns, a field longer than longest_field bytes and a NUL byte are
// errors, found as soon as they are read: no input makes the reader hold
// more than one record, however long it is or whatever it holds.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

namespace kalven_command {

// A field may be longer than any string a cell holds (239 characters) or
// a formula (241), not without end.
inline constexpr std::size_t longest_field = 4096;
// A record gives a row of cells, columns A to IV.
inline constexpr std::size_t most_fields = 256;

struct CsvField {
    std::string text;
    bool quoted = false;
    std::size_t line = 0;  // where it begins, from 1
};

// Where and why a CSV text cannot be read.
struct CsvProblem {
    std::size_t line = 0;   // of the file, from 1
    std::size_t field = 0;  // of its record, from 1
    std::string reason;
};

class CsvReader {
public:
    // Reads fd, which the reader does not close.
    CsvReader(int fd, char delimiter) : fd_(fd), delimiter_(delimiter) {}

    // The next record's fields (replacing what `fields` held). False at the
    // end of the input, after a problem (failed) or a failed read (error).
    bool next(std::vector<CsvField>& fields);

    bool failed() const { return failed_; }
    const CsvProblem& problem() const { return problem_; }
    // 0, or the errno of a failed read.
    int error() const { return error_; }

private:
    static constexpr int end_of_input = -1;

    // Makes `count` bytes from at_ on available; false when the input ends
    // first.
    bool ensure(std::size_t count);
    int peek();
    int get();
    bool field(CsvField& f, std::size_t number);
    bool ends_field();
    bool plain(char c) const;
    bool fail(std::size_t line, std::size_t field, std::string reason);
    bool append(CsvField& f, char c, std::size_t number);

    int fd_;
    char delimiter_;
    std::vector<char> buffer_;
    std::size_t at_ = 0;
    std::size_t size_ = 0;
    std::size_t line_ = 1;
    bool started_ = false;
    bool end_ = false;
    bool failed_ = false;
    CsvProblem problem_;
    int error_ = 0;
};

}  // namespace kalven_command
