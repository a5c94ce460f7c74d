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
    WeightReader(std::span<const std::uint8_t> table, const char* text) : table_(table), text_(text) {}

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
    std::uint8_t pending_[pending_capacity]{};
    int pending_first_ = 0;
    int pending_count_ = 0;
    bool ended_ = false;
};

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

}  // namespace kalven
