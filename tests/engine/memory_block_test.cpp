/*
 * Checks the store of memory blocks named by 16-bit handles: allocate_block gives out a handle,
 * and the size, address, resize and release calls all go by it. Refused sizes, a second release
 * and refused requests must answer false and leave live blocks as they were.
 */
#include <gtest/gtest.h>

#include <cstring>

#include "base/memory_block.h"

namespace kalven {
namespace {

TEST(MemoryBlock, ResizeKeepsTheHandleAndTheContents) {
    std::uint16_t handle = 0;
    ASSERT_TRUE(allocate_block(1024, BlockUse::other, handle));
    EXPECT_NE(handle, 0);
    // The 5 counts the terminating null, so offsets 1000 to 1004 are written, inside the 1024
    // bytes. The address is asked for again after the resize, since only the handle is promised to
    // stay.
    std::memcpy(static_cast<char*>(block_address(handle, BlockUse::other)) + 1000, "kept", 5);
    ASSERT_TRUE(resize_block(handle, 2048));
    EXPECT_EQ(block_size(handle), 2048u);
    EXPECT_STREQ(static_cast<char*>(block_address(handle, BlockUse::other)) + 1000, "kept");
    EXPECT_TRUE(release_block(handle));
}

TEST(MemoryBlock, SecondReleaseFails) {
    std::uint16_t handle = 0;
    ASSERT_TRUE(allocate_block(16, BlockUse::other, handle));
    EXPECT_TRUE(release_block(handle));
    EXPECT_FALSE(release_block(handle));
    EXPECT_EQ(block_size(handle), 0u);
    EXPECT_EQ(block_address(handle, BlockUse::other), nullptr);
    EXPECT_FALSE(release_block(0));
}

TEST(MemoryBlock, SizesOutsideOneToFFFFAreRefused) {
    std::uint16_t handle = 0;
    EXPECT_FALSE(allocate_block(0, BlockUse::other, handle));
    EXPECT_FALSE(allocate_block(0x10000, BlockUse::other, handle));
    ASSERT_TRUE(allocate_block(0xFFFF, BlockUse::other, handle));
    // A refused resize must leave the block alive at its old size.
    EXPECT_FALSE(resize_block(handle, 0x10000));
    EXPECT_EQ(block_size(handle), 0xFFFFu);
    EXPECT_TRUE(release_block(handle));
}

TEST(MemoryBlock, AddressIsOnlyGivenForTheBlocksUse) {
    std::uint16_t handle = 0;
    ASSERT_TRUE(allocate_block(8, BlockUse::other, handle));
    EXPECT_EQ(block_address(handle, BlockUse::instance), nullptr);
    EXPECT_TRUE(release_block(handle));
}

TEST(MemoryBlock, RefusalSeamFailsTheNextRequests) {
    std::uint16_t handle = 0;
    ASSERT_TRUE(allocate_block(8, BlockUse::other, handle));
    // Allocations and resizes draw on the same count: the allocation and the first resize use up
    // the two, so the second resize succeeds.
    refuse_next_block_requests(2);
    std::uint16_t other = 0;
    EXPECT_FALSE(allocate_block(8, BlockUse::other, other));
    EXPECT_FALSE(resize_block(handle, 16));
    EXPECT_EQ(block_size(handle), 8u);
    EXPECT_TRUE(resize_block(handle, 16));
    EXPECT_TRUE(release_block(handle));
}

}  // namespace
}  // namespace kalven
