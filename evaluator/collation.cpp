#include "evaluator/collation.h"

#include "base/instance.h"
#include "resources/collation_tables.h"

namespace kalven {
namespace {

constexpr int pending_capacity = 32;
constexpr int end_mark = -1;  // below every weight (weights run from 1 up)

std::int16_t entry_of(std::span<const std::uint8_t> table, std::uint8_t byte) {
    return static_cast<std::int16_t>(table[2 * byte] | (table[2 * byte + 1] << 8));
}

// Reads one string weight by weight. A byte whose entry names a replacement
// sequence is read as the bytes of that sequence, queued ahead of the rest
// of the string.
class WeightReader {
public:
    // The text up to its terminator, or up to `end` when that comes first.
    WeightReader(std::span<const std::uint8_t> table, const char* text, const char* end = nullptr)
        : table_(table), text_(text), end_(end) {}

    // The next byte of the text to read; only at a byte's boundary (no
    // replacement pending) is it where the weights read so far end.
    const char* position() const { return text_; }
    bool at_boundary() const { return pending_count_ == 0; }

    // The next weight, or end_mark once the string's terminator is reached;
    // after that the reader is not read again.
    int next() {
        if (ended_) return end_mark;
        for (;;) {
            const std::uint8_t byte = next_byte();
            const std::int16_t entry = entry_of(table_, byte);
            if (byte == 0 || entry == collation_end_mark) {
                ended_ = true;
                return end_mark;
            }
            if (entry < 0) return -entry;
            if (entry > 0) queue_replacement(static_cast<std::size_t>(entry));
            // An entry of 0 gives no weight: the byte is passed over.
        }
    }

private:
    std::uint8_t next_byte() {
        if (pending_count_ > 0) {
            const std::uint8_t byte = pending_[pending_first_];
            pending_first_ = (pending_first_ + 1) % pending_capacity;
            --pending_count_;
            return byte;
        }
        if (text_ == end_) return 0;
        const auto byte = static_cast<std::uint8_t>(*text_);
        if (byte != 0) ++text_;
        return byte;
    }

    // Appends the sequence at `offset` up to its zero byte; a sequence that
    // does not fit the queue or the table is cut short.
    void queue_replacement(std::size_t offset) {
        for (; offset < table_.size() && table_[offset] != 0 && pending_count_ < pending_capacity; ++offset) {
            pending_[(pending_first_ + pending_count_) % pending_capacity] = table_[offset];
            ++pending_count_;
        }
    }

    std::span<const std::uint8_t> table_;
    const char* text_;
    const char* end_;
    std::uint8_t pending_[pending_capacity]{};
    int pending_first_ = 0;
    int pending_count_ = 0;
    bool ended_ = false;
};

// Where the literal part [part, part_end) of a pattern ends in the text
// read from `text` on: the weights of the part, one by one, are the text's,
// and the text is at a byte's boundary when they run out. Null when they
// differ.
const char* match_literal(std::span<const std::uint8_t> table, const char* part, const char* part_end,
                          const char* text) {
    WeightReader p(table, part, part_end);
    WeightReader t(table, text);
    for (;;) {
        const int pw = p.next();
        if (pw == end_mark) return t.at_boundary() ? t.position() : nullptr;
        if (t.next() != pw) return nullptr;
    }
}

}  // namespace

std::span<const std::uint8_t> collation_table(std::uint16_t id) {
    std::span<const std::uint8_t> resource = find_collation_resource(collation_resource_type, id);
    if (resource.size() != collation_resource_size) {
        resource = find_collation_resource(collation_resource_type, collation_numbers_last);
    }
    return resource.subspan(collation_header_size);
}

int collate(std::span<const std::uint8_t> table, const char* left, const char* right) {
    WeightReader l(table, left);
    WeightReader r(table, right);
    for (;;) {
        const int rw = r.next();
        const int lw = l.next();
        if (lw == end_mark && rw == end_mark) return 0;
        if (lw < rw) return -1;
        if (lw > rw) return 1;
    }
}

int collate(const Instance& in, const char* left, const char* right) {
    return collate(collation_table(in.evaluation.collation_table), left, right);
}

bool matches_pattern(std::span<const std::uint8_t> table, const char* pattern, const char* text) {
    // Every byte of the shipped tables weighs something, so a literal part
    // ends at one place of the text at most and the parts are matched one
    // after the other, without going back.
    for (const char* at = pattern;;) {
        if (*at == '\0') return *text == '\0';
        if (at[0] == '*' && at[1] == '\0') return true;
        if (*at == '?') {
            if (*text == '\0') return false;
            ++at;
            ++text;
            continue;
        }
        const char* end = at;
        while (*end != '\0' && *end != '?' && !(end[0] == '*' && end[1] == '\0')) ++end;
        text = match_literal(table, at, end, text);
        if (text == nullptr) return false;
        at = end;
    }
}

}  // namespace kalven
