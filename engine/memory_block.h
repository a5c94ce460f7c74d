// Memory blocks: contiguous areas of 1 to 65535 bytes named by a 16-bit
// handle. A block's handle never changes when it is resized, so (handle,
// offset) references into it stay valid even though its bytes may move.
// Every failure is reported through the result only.
#pragma once

#include <cstdint>

namespace kalven {

// What a block holds, so an entry point can tell an instance handle from any
// other handle.
enum class BlockUse : std::uint8_t { instance, string_area, other };

// Allocates a not-shareable block of size bytes (1..65535); its contents
// are undefined until written.
// Returns false when the platform refuses; nothing is allocated then.
bool allocate_block(std::uint32_t size, BlockUse use, std::uint16_t& handle);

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

// Test seam: after `granted` more allocations or resizes, the next `count`
// are refused.
void refuse_next_block_requests(int count, int granted = 0);

}  // namespace kalven
