/*
 * Reads CSV from a file descriptor, one record for each call of next(). next() has field() read
 * each field and then takes the delimiter or line break that ended it; both work through peek()
 * and get() on a buffer that ensure() refills. A broken format sets failed_ and a read error sets
 * error_, and since next() returns false for these as for the end, the caller must check both.
 */
#include "csv_reader.h"

#include <unistd.h>

#include <cerrno>
#include <string_view>
#include <utility>

namespace kalven_command {
namespace {

constexpr std::size_t read_size = 64 * 1024;
constexpr std::string_view byte_order_mark = "\xEF\xBB\xBF";

}  // namespace

// Makes `count` untaken bytes available, reading as often as it takes, since one read may give
// fewer. It may move the bytes to the front, so a position in the buffer from before the call no
// longer holds.
bool CsvReader::ensure(std::size_t count) {
    while (size_ - at_ < count) {
        if (end_) return false;
        // The bytes taken go; those not yet taken stay.
        buffer_.erase(buffer_.begin(), buffer_.begin() + static_cast<std::ptrdiff_t>(at_));
        size_ -= at_;
        at_ = 0;
        // size_ counts the bytes read, not the buffer's length: with one byte left over, the
        // buffer grows to 65537 and the read begins at index 1.
        buffer_.resize(size_ + read_size);
        const ssize_t n = read(fd_, buffer_.data() + size_, read_size);
        if (n > 0) {
            size_ += static_cast<std::size_t>(n);
        } else if (n == 0 || errno != EINTR) {
            if (n < 0) error_ = errno;
            end_ = true;
        }
    }
    return true;
}

int CsvReader::peek() {
    if (!ensure(1)) return end_of_input;
    // Unsigned, so that a byte such as 0xFF becomes 255 and not a negative number.
    return static_cast<unsigned char>(buffer_[at_]);
}

int CsvReader::get() {
    const int c = peek();
    if (c != end_of_input) ++at_;
    return c;
}

bool CsvReader::fail(std::size_t line, std::size_t field, std::string reason) {
    failed_ = true;
    problem_ = CsvProblem{line, field, std::move(reason)};
    return false;
}

bool CsvReader::append(CsvField& f, char c, std::size_t number) {
    if (c == '\0') return fail(line_, number, "contains a NUL byte");
    // Tested before the byte is added, so a field of exactly longest_field bytes is accepted.
    if (f.text.size() == longest_field) {
        return fail(f.line, number, "a field longer than " + std::to_string(longest_field) + " bytes");
    }
    f.text += c;
    return true;
}

// At a delimiter, a line break (LF, or CR LF) or the end; a CR alone is
// text.
bool CsvReader::ends_field() {
    const int c = peek();
    if (c == end_of_input || c == delimiter_ || c == '\n') return true;
    // ensure(2) comes first because the LF may not have been read yet.
    return c == '\r' && ensure(2) && buffer_[at_ + 1] == '\n';
}

// A byte that neither ends a field nor needs a look: not the delimiter, a
// line break, a quotation mark or a NUL.
bool CsvReader::plain(char c) const { return c != delimiter_ && c != '\n' && c != '\r' && c != '"' && c != '\0'; }

bool CsvReader::field(CsvField& f, std::size_t number) {
    f.line = line_;
    if (peek() == '"') {
        f.quoted = true;
        get();
        for (;;) {
            const int c = get();
            if (c == end_of_input) {
                // A read error also looks like the end, and must not be reported as a missing
                // quotation mark.
                if (error_ != 0) return false;
                return fail(f.line, number, "a quoted field is not closed");
            }
            if (c == '"') {
                // Two marks stand for one: "a""b" gives a"b.
                if (peek() != '"') break;
                get();
            }
            // A line break inside quotes is text, but still counts for later line numbers.
            if (c == '\n') ++line_;
            if (!append(f, static_cast<char>(c), number)) return false;
        }
        if (!ends_field()) {
            if (peek() == '\0') return fail(line_, number, "contains a NUL byte");
            return fail(line_, number, "text after the closing quotation mark of a field");
        }
        return true;
    }
    for (;;) {
        // The plain bytes at hand at once, the rest one at a time.
        std::size_t end = at_;
        while (end < size_ && plain(buffer_[end])) ++end;
        if (end > at_) {
            if (f.text.size() + (end - at_) > longest_field) {
                return fail(f.line, number, "a field longer than " + std::to_string(longest_field) + " bytes");
            }
            f.text.append(buffer_.data() + at_, end - at_);
            at_ = end;
        }
        // When the run stopped at the end of the buffer, this refills it and the loop goes on.
        if (ends_field()) break;
        const int c = get();
        if (c == '"') return fail(line_, number, "a quotation mark inside a field that does not begin with one");
        if (!append(f, static_cast<char>(c), number)) return false;
    }
    return error_ == 0;
}

bool CsvReader::next(std::vector<CsvField>& fields) {
    fields.clear();
    if (failed_) return false;
    if (!started_) {
        started_ = true;
        // The result is not needed: a shorter input is simply compared as it is.
        ensure(byte_order_mark.size());
        if (std::string_view(buffer_.data() + at_, size_ - at_).substr(0, byte_order_mark.size()) == byte_order_mark) {
            at_ += byte_order_mark.size();
        }
    }
    // A line break at the end of the file starts no further record, while an empty line within it
    // is a record of one empty field.
    if (peek() == end_of_input) return false;
    for (;;) {
        if (fields.size() == most_fields) {
            return fail(line_, most_fields + 1,
                        "more than " + std::to_string(most_fields) + " fields (columns A to IV)");
        }
        CsvField f;
        if (!field(f, fields.size() + 1)) return false;
        fields.push_back(std::move(f));
        const int c = get();
        // A last record without a line break still counts, unless a read error cut it short.
        if (c == end_of_input) return error_ == 0;
        if (c == delimiter_) continue;
        if (c == '\r') get();  // the LF after it (ends_field stops at a CR only before one)
        ++line_;
        return true;
    }
}

}  // namespace kalven_command
