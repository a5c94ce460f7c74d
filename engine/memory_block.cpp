#include "engine/memory_block.h"

#include <array>
#include <cstdlib>

namespace kalven {
namespace {

// The handle table of the platform layer: handle n names slot n. Handle 0 is
// never issued. Handles are issued round the table, so a released handle is
// not reused until every other one has been.
struct Slot {
    void* address;
    std::uint32_t size;
    BlockUse use;
};

struct HandleTable {
    std::array<Slot, 0x10000> slots;
    std::uint16_t cursor;
    int granted;  // requests still granted before the refusals
    int refusals;
};

HandleTable& handle_table() {
    static HandleTable table{};
    return table;
}

bool refuse_request() {
    HandleTable& t = handle_table();
    if (t.refusals <= 0) return false;
    if (t.granted > 0) {
        --t.granted;
        return false;
    }
    --t.refusals;
    return true;
}

Slot* live_slot(std::uint16_t handle) {
    if (handle == 0) return nullptr;
    Slot& slot = handle_table().slots[handle];
    return slot.address ? &slot : nullptr;
}

}  // namespace

bool allocate_block(std::uint32_t size, BlockUse use, std::uint16_t& handle) {
    if (size == 0 || size > 0xFFFF || refuse_request()) return false;
    HandleTable& t = handle_table();
    for (std::uint32_t tried = 0; tried < 0xFFFF; ++tried) {
        t.cursor = static_cast<std::uint16_t>(t.cursor == 0xFFFF ? 1 : t.cursor + 1);
        Slot& slot = t.slots[t.cursor];
        if (slot.address) continue;
        void* address = std::malloc(size);
        if (!address) return false;
        slot = Slot{address, size, use};
        handle = t.cursor;
        return true;
    }
    return false;  // every handle is in use
}

bool resize_block(std::uint16_t handle, std::uint32_t size) {
    Slot* slot = live_slot(handle);
    if (!slot || size == 0 || size > 0xFFFF || refuse_request()) return false;
    void* address = std::realloc(slot->address, size);
    if (!address) return false;
    slot->address = address;
    slot->size = size;
    return true;
}

bool release_block(std::uint16_t handle) {
    Slot* slot = live_slot(handle);
    if (!slot) return false;
    std::free(slot->address);
    *slot = Slot{};
    return true;
}

std::uint32_t block_size(std::uint16_t handle) {
    const Slot* slot = live_slot(handle);
    return slot ? slot->size : 0;
}

void* block_address(std::uint16_t handle, BlockUse use) {
    Slot* slot = live_slot(handle);
    return slot && slot->use == use ? slot->address : nullptr;
}

void refuse_next_block_requests(int count, int granted) {
    handle_table().granted = granted;
    handle_table().refusals = count;
}

}  // namespace kalven
