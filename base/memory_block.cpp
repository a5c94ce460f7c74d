#include "base/memory_block.h"

#include <array>
#include <atomic>
#include <cstdlib>
#include <mutex>

#include "base/entry_gate.h"

namespace kalven {
namespace {

// The table of memory block handles: handle n names slot n. Handle 0 is
// never issued. Handles are issued round the table, so a released handle is
// not reused until every other one has been.
using Slot = BlockSlot;

// The slots are block_slots (engine/block_slot.h). Allocation and the
// refusal seam take the lock; lookups, entries, resizes and releases do not.
struct Allocation {
    std::mutex allocation_lock;
    std::uint16_t cursor = 0;
    std::atomic<int> refusals{0};
    int granted = 0;  // requests still granted before the refusals
};

constinit Allocation the_allocation;

Allocation& allocation() { return the_allocation; }

bool refuse_request() {
    Allocation& t = allocation();
    if (t.refusals.load(std::memory_order_relaxed) <= 0) return false;
    const std::lock_guard<std::mutex> hold(t.allocation_lock);
    if (t.refusals.load(std::memory_order_relaxed) <= 0) return false;
    if (t.granted > 0) {
        --t.granted;
        return false;
    }
    t.refusals.fetch_sub(1, std::memory_order_relaxed);
    return true;
}

// The slot of a live block (of any use but free), or nullptr.
Slot* live_slot(std::uint16_t handle) {
    if (handle == 0) return nullptr;
    Slot& slot = block_slots[handle];
    return slot.use.load(std::memory_order_acquire) != BlockUse::free ? &slot : nullptr;
}

void release_slot(Slot& slot) {
    void* address = slot.address.load(std::memory_order_relaxed);
    slot.size.store(0, std::memory_order_relaxed);
    slot.use.store(BlockUse::free, std::memory_order_release);
    std::free(address);
}

}  // namespace

constinit std::array<BlockSlot, 0x10000> block_slots{};

bool allocate_entered_block(std::uint32_t size, BlockUse use, std::uint16_t& handle, Refusal& refusal) {
    refusal = Refusal::no_memory;
    if (size == 0 || size > 0xFFFF || use == BlockUse::free || refuse_request()) return false;
    Allocation& t = allocation();
    const std::lock_guard<std::mutex> hold(t.allocation_lock);
    for (std::uint32_t tried = 0; tried < 0xFFFF; ++tried) {
        t.cursor = static_cast<std::uint16_t>(t.cursor == 0xFFFF ? 1 : t.cursor + 1);
        Slot& slot = block_slots[t.cursor];
        if (slot.use.load(std::memory_order_acquire) != BlockUse::free) continue;
        // A thread that looked the handle up before it was released may
        // still be in its gate, on its way out: the handle waits its turn.
        if (!slot.gate.try_enter()) continue;
        void* address = std::malloc(size);
        if (!address) {
            slot.gate.leave();
            return false;
        }
        slot.address.store(address, std::memory_order_relaxed);
        slot.size.store(size, std::memory_order_relaxed);
        slot.use.store(use, std::memory_order_release);
        handle = t.cursor;
        refusal = Refusal::none;
        return true;
    }
    refusal = Refusal::no_free_handle;
    return false;
}

bool allocate_entered_block(std::uint32_t size, BlockUse use, std::uint16_t& handle) {
    Refusal refusal;
    return allocate_entered_block(size, use, handle, refusal);
}

bool allocate_block(std::uint32_t size, BlockUse use, std::uint16_t& handle, Refusal& refusal) {
    if (!allocate_entered_block(size, use, handle, refusal)) return false;
    leave_block(handle);
    return true;
}

bool allocate_block(std::uint32_t size, BlockUse use, std::uint16_t& handle) {
    Refusal refusal;
    return allocate_block(size, use, handle, refusal);
}

bool resize_block(std::uint16_t handle, std::uint32_t size) {
    Slot* slot = live_slot(handle);
    if (!slot || size == 0 || size > 0xFFFF || refuse_request()) return false;
    void* address = std::realloc(slot->address.load(std::memory_order_relaxed), size);
    if (!address) return false;
    slot->address.store(address, std::memory_order_relaxed);
    slot->size.store(size, std::memory_order_relaxed);
    return true;
}

bool release_block(std::uint16_t handle) {
    Slot* slot = live_slot(handle);
    if (!slot) return false;
    release_slot(*slot);
    return true;
}

std::uint32_t block_size(std::uint16_t handle) {
    const Slot* slot = live_slot(handle);
    return slot ? slot->size.load(std::memory_order_relaxed) : 0;
}

void* block_address(std::uint16_t handle, BlockUse use) {
    if (handle == 0) return nullptr;
    const Slot& slot = block_slots[handle];
    return slot.use.load(std::memory_order_acquire) == use ? slot.address.load(std::memory_order_relaxed) : nullptr;
}

void release_closed_block(BlockSlot& slot) { release_slot(slot); }

void close_block(std::uint16_t handle) { block_slots[handle].use.store(BlockUse::closed, std::memory_order_release); }

void refuse_next_block_requests(int count, int granted) {
    Allocation& t = allocation();
    const std::lock_guard<std::mutex> hold(t.allocation_lock);
    t.granted = granted;
    t.refusals.store(count, std::memory_order_relaxed);
}

}  // namespace kalven
