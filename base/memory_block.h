// Memory blocks: contiguous areas of 1 to 65535 bytes named by a 16-bit
// handle. A block's handle never changes when it is resized, so (handle,
// offset) references into it stay valid even though its bytes may move.
// Every failure is reported through the result only.
//
// Threads: the handle table is library-wide. Blocks are allocated and
// released from any thread; a handle is looked up without a lock. Each
// block has a gate (engine/entry_gate.h) that lets one thread at a time
// inside: an instance is used only by a thread that has entered it. A block
// is resized only by the thread that uses it, and released only by its
// user or by the thread inside it.
#pragma once

#include <cstdint>

#include "base/block_slot.h"

namespace kalven {

// What a block holds, so an entry point can tell an instance handle from any
// other handle. A free handle holds nothing; a closed block is on its way
// to being released and is entered no more.
enum class BlockUse : std::uint8_t { free, instance, string_area, other, closed };
static_assert(BlockUse{} == BlockUse::free, "a slot that was never written is free");

// Why an allocation was refused: every handle is in use, or the platform
// gave no memory (also for a size outside 1..65535).
enum class Refusal : std::uint8_t { none, no_free_handle, no_memory };

// Allocates a not-shareable block of size bytes (1..65535); its contents
// are undefined until written.
// Returns false when the platform refuses; nothing is allocated then.
bool allocate_block(std::uint32_t size, BlockUse use, std::uint16_t& handle);

// The same, saying why it was refused (Refusal::none when it was not).
bool allocate_block(std::uint32_t size, BlockUse use, std::uint16_t& handle, Refusal& refusal);

// The same, with the block entered by the calling thread: no other thread
// enters it before the caller has written it and left it.
bool allocate_entered_block(std::uint32_t size, BlockUse use, std::uint16_t& handle);
bool allocate_entered_block(std::uint32_t size, BlockUse use, std::uint16_t& handle, Refusal& refusal);

// Changes the size of a block; the handle stays. False on refusal (the block
// is then unchanged).
bool resize_block(std::uint16_t handle, std::uint32_t size);

// Releases a block. False when the handle names no block.
bool release_block(std::uint16_t handle);

// The block's size in bytes; 0 when the handle names no block.
std::uint32_t block_size(std::uint16_t handle);

// The address of the block's first byte, or nullptr when the handle names
// no block or a block of another use.
void* block_address(std::uint16_t handle, BlockUse use);

// Enters the block a handle names when it is of `use`, waiting while another
// thread is inside, and returns its address; nullptr, entering nothing, when
// the handle names no such block (also when it was closed or released while
// this thread waited).
inline void* enter_block(std::uint16_t handle, BlockUse use) {
    BlockSlot& slot = block_slots[handle];
    if (handle == 0 || slot.use.load(std::memory_order_acquire) != use) return nullptr;  // no need to wait for a no
    slot.gate.enter();
    // Looked at again inside: the block may have been closed, released or
    // even issued anew while this thread waited.
    if (slot.use.load(std::memory_order_acquire) != use) {
        slot.gate.leave();
        return nullptr;
    }
    return slot.address.load(std::memory_order_relaxed);
}

// True when the calling thread, inside the block, has entered it more than
// once.
inline bool block_entered_again(std::uint16_t handle) { return block_slots[handle].gate.entered_again(); }

// Releases a closed block on its thread's last way out.
void release_closed_block(BlockSlot& slot);

// Leaves a block the calling thread entered. When the block is closed and
// this is the thread's last entry, the block is released on the way out.
inline void leave_block(std::uint16_t handle) {
    BlockSlot& slot = block_slots[handle];
    if (slot.use.load(std::memory_order_relaxed) == BlockUse::closed && !slot.gate.entered_again()) {
        release_closed_block(slot);
    }
    slot.gate.leave();
}

// Closes a block the calling thread is inside: from now on no thread enters
// it, and it is released when the thread's last entry leaves.
void close_block(std::uint16_t handle);

// Test seam: after `granted` more allocations or resizes, the next `count`
// are refused.
void refuse_next_block_requests(int count, int granted = 0);

}  // namespace kalven
