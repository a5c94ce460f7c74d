/*
 * Cuts the bytes of a descriptor into numbered lines. next_block delivers what the buffer holds
 * and reads more only when no complete line is there; take copies a line out and moves start_ past
 * it, and delivered bytes are erased before the next read.
 */
#include "input.h"

#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace kalven_command {
namespace {

constexpr std::size_t read_size = 64 * 1024;

}  // namespace

void LineReader::take(std::size_t end, std::size_t next, std::vector<InputLine>& lines) {
    std::size_t stop = end;
    // The bound keeps an empty line from testing a byte that belongs to the line before it.
    if (stop > start_ && buffer_[stop - 1] == '\r') --stop;
    lines.push_back(InputLine{++line_, buffer_.substr(start_, stop - start_)});
    start_ = next;
}

bool LineReader::next_block(std::vector<InputLine>& lines, std::size_t limit) {
    lines.clear();
    for (;;) {
        std::size_t feed;
        // limit must be at least 1, or complete lines would never be taken here.
        while (lines.size() < limit && (feed = buffer_.find('\n', start_)) != std::string::npos) {
            take(feed, feed + 1, lines);
        }
        if (!lines.empty()) return true;
        if (end_) {
            if (start_ < buffer_.size() && error_ == 0) {
                take(buffer_.size(), buffer_.size(), lines);
                return true;
            }
            return false;
        }
        buffer_.erase(0, start_);
        start_ = 0;
        const std::size_t held = buffer_.size();
        buffer_.resize(held + read_size);
        const ssize_t n = read(fd_, buffer_.data() + held, read_size);
        // Keeps only the bytes that arrived. A read interrupted by a signal adds none and is tried
        // again.
        buffer_.resize(held + (n > 0 ? static_cast<std::size_t>(n) : 0));
        if (n == 0) {
            end_ = true;
        } else if (n < 0 && errno != EINTR) {
            error_ = errno;
            end_ = true;
        }
    }
}

}  // namespace kalven_command
