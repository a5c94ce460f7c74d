/*
 * Texts are appended at the fill mark of one block and found again by handle and offset. Emptying
 * only sets the mark back to zero, so an earlier reference fails the range check until new texts
 * cover its offset, and then reads those.
 */
#include "evaluator/string_area.h"

#include <cstring>

#include "base/fatal_error.h"
#include "base/instance.h"
#include "base/memory_block.h"

namespace kalven {

bool create_string_area(Instance& in) {
    StringArea& area = in.evaluation.string_area;
    std::uint16_t handle = 0;
    Refusal refusal;
    if (!allocate_block(string_area_initial_size, BlockUse::string_area, handle, refusal)) {
        if (refusal == Refusal::no_free_handle) return false;
        fail_request(in, error::no_string_memory);
    }
    area = StringArea{handle, 0, string_area_initial_size};
    return true;
}

void make_string_area_ready(Instance& in) {
    StringArea& area = in.evaluation.string_area;
    if (area.handle == 0 && !create_string_area(in)) fail_request(in, error::no_string_memory);
    area.fill = 0;
}

std::uint16_t append_to_string_area(Instance& in, const char* text, std::uint16_t n) {
    StringArea& area = in.evaluation.string_area;
    // Summed in 32 bits: 65000 + 1000 would wrap to 464 in 16 bits and pass both tests.
    const std::uint32_t end = std::uint32_t{area.fill} + n;
    if (end > 0xFFFF) fail_request(in, error::no_string_memory);
    if (end > area.size) {
        // Grow by the excess rounded up to whole kilobytes, so resizes stay
        // rare; the handle is kept, so earlier references stay valid.
        const std::uint32_t excess = end - area.size;
        // With size 1024 and end 1500 the excess is 476, which gives 2048.
        std::uint32_t size = area.size + ((excess + 1023) / 1024) * 1024;
        // From 64512 the next step is 65536, one more than the 16-bit size can hold; 65535 still
        // covers end.
        if (size > 0xFFFF) size = 0xFFFF;
        if (!resize_block(area.handle, size)) fail_request(in, error::no_string_memory);
        area.size = static_cast<std::uint16_t>(size);
    }
    // Fetched after any resize, so the address belongs to the block as it now stands.
    auto* base = static_cast<char*>(block_address(area.handle, BlockUse::string_area));
    const std::uint16_t offset = area.fill;
    std::memcpy(base + offset, text, n);
    area.fill = static_cast<std::uint16_t>(end);
    return offset;
}

const char* string_area_text(const Instance& in, std::uint16_t handle, std::uint16_t offset) {
    const StringArea& area = in.evaluation.string_area;
    // Handle 0 means no area, so it must not match an instance without one.
    if (handle == 0 || handle != area.handle || offset >= area.fill) return nullptr;
    const auto* base = static_cast<const char*>(block_address(handle, BlockUse::string_area));
    return base != nullptr ? base + offset : nullptr;
}

void release_string_area(Instance& in) {
    StringArea& area = in.evaluation.string_area;
    if (area.handle != 0) release_block(area.handle);
    area = StringArea{};
}

}  // namespace kalven
