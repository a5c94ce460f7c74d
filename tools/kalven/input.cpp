/*
 * Cuts a stream of bytes into lines. next_block first has scan take lines from the bytes already
 * in buffer_, and calls read_more only when that gives none. start_, scanned_ and skipping_ carry
 * the state of an unfinished line from one read to the next.
 */
#include "input.h"

#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace kalven_command {
namespace {

constexpr std::size_t read_size = 64 * 1024;

}  // namespace

// end is one past the line's last byte, next the first byte of the following line; they differ by
// the line feed, and are equal for a final line without one.
void LineReader::take(std::size_t end, std::size_t next, std::vector<InputLine>& lines) {
    std::size_t stop = end;
    if (stop > start_ && buffer_[stop - 1] == '\r') --stop;
    lines.push_back(InputLine{++line_, buffer_.substr(start_, stop - start_), false});
    start_ = next;
    scanned_ = 0;
}

void LineReader::scan(std::vector<InputLine>& lines, std::size_t limit) {
    while (lines.size() < limit && start_ + scanned_ < buffer_.size()) {
        const char* from = buffer_.data() + start_ + scanned_;
        const std::size_t available = buffer_.size() - start_ - scanned_;
        const void* feed = std::memchr(from, '\n', available);
        if (skipping_) {
            // Nothing of a cut line is kept: the bytes go as they are looked at.
            if (feed == nullptr) {
                start_ = buffer_.size();
                return;
            }
            start_ = static_cast<std::size_t>(static_cast<const char*>(feed) - buffer_.data()) + 1;
            skipping_ = false;
            continue;
        }
        if (feed != nullptr) {
            const std::size_t at = static_cast<std::size_t>(static_cast<const char*>(feed) - buffer_.data());
            // For "abc" with CR LF at start_ 0, at is 4 and content 3. The test against start_
            // keeps an empty line from looking at the byte before it.
            const std::size_t content = at - start_ - (at > start_ && buffer_[at - 1] == '\r' ? 1 : 0);
            if (content <= longest_line) {
                take(at, at + 1, lines);
                continue;
            }
        } else {
            scanned_ += available;
            // A final CR may still be followed by its LF.
            const std::size_t content = scanned_ - (buffer_.back() == '\r' ? 1 : 0);
            if (content <= longest_line) return;
        }
        // Longer than a line may be: its beginning, and the rest dropped.
        lines.push_back(InputLine{++line_, buffer_.substr(start_, longest_line), true});
        start_ += longest_line;
        scanned_ = 0;
        skipping_ = true;
    }
}

bool LineReader::read_more() {
    // scanned_ counts from start_, so it stays right when the bytes before start_ go.
    buffer_.erase(0, start_);
    start_ = 0;
    const std::size_t held = buffer_.size();
    buffer_.resize(held + read_size);
    const ssize_t n = read(fd_, buffer_.data() + held, read_size);
    buffer_.resize(held + (n > 0 ? static_cast<std::size_t>(n) : 0));
    if (n == 0) {
        // An interrupted read sets neither end_ nor error_, so next_block simply reads again.
        end_ = true;
    } else if (n < 0 && errno != EINTR) {
        error_ = errno;
        end_ = true;
    }
    return !end_;
}

// limit must be at least 1: with 0, scan would take nothing and the loop would read on to the end
// of the input.
bool LineReader::next_block(std::vector<InputLine>& lines, std::size_t limit) {
    lines.clear();
    for (;;) {
        scan(lines, limit);
        if (!lines.empty()) return true;
        if (end_) {
            if (start_ < buffer_.size() && error_ == 0 && !skipping_) {
                take(buffer_.size(), buffer_.size(), lines);
                return true;
            }
            return false;
        }
        read_more();
    }
}

}  // namespace kalven_command
