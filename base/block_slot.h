// A slot of the handle table (engine/memory_block.cpp): the block a handle
// names, if any, and the gate of that handle. Here so that entering and
// leaving a block, which every call does, compile inline.
//
// A slot's use says whether it holds a block: the allocator fills address
// and size first and publishes the use last (release), so a thread that
// reads a use (acquire) finds the address with it. Each slot has a cache
// line of its own, so threads on different instances never share a line.
#pragma once

#include <array>
#include <atomic>
#include <cstdint>

#include "base/entry_gate.h"

namespace kalven {

enum class BlockUse : std::uint8_t;

struct alignas(64) BlockSlot {
    std::atomic<BlockUse> use{};
    std::atomic<std::uint32_t> size{0};
    std::atomic<void*> address{nullptr};
    EntryGate gate;
};

// Slot n for handle n; slot 0 is never issued.
extern std::array<BlockSlot, 0x10000> block_slots;

}  // namespace kalven
