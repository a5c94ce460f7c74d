/*
 * Calls the C entry points directly and checks the codes they return along with what they leave
 * alone in the caller's memory. An instance is two blocks, its data and its string area, each
 * under a 16-bit handle, so creation can fail at either step and destruction has to release both.
 * The tests look behind the handles with block_address and block_size, where a size of 0 means no
 * such block. Handles and memory refusals are shared between the instances of a test, so a test
 * that uses them up gives them back.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "base/memory_block.h"
#include "evaluator/string_area.h"
#include "kalven/kalven.hpp"
#include "support.h"

namespace {

using kalven::testing::Engine;

// Result buffers are filled with this byte beforehand, so that a single written byte, even a
// terminating NUL, shows.
constexpr char untouched = '\x5A';

struct Buffers {
    // The 16 bytes past the documented size make a write beyond the end visible too.
    char result[KALVEN_RESULT_SIZE + 16];
    Buffers() { std::memset(result, untouched, sizeof result); }
    bool result_untouched() const {
        for (char c : result) {
            if (c != untouched) return false;
        }
        return true;
    }
};

TEST(EntryPoints, TextsThatAreNotFormulasReturn19AndComeBackUpperCased) {
    struct Case {
        const char* text;
        const char* upper;
    };
    // The last case shows that capitals follow the code page and not ASCII alone: 0xE9 becomes
    // 0xC9 while t becomes T.
    constexpr Case cases[] = {{"abc", "ABC"},
                              {"", ""},
                              {" 1", " 1"},
                              {"'label", "'LABEL"},
                              {"<<x>>a1", "<<X>>A1"},
                              {"=1", "=1"},
                              {"\xe9t\xe9", "\xc9T\xc9"}};
    Engine e;
    ASSERT_EQ(e.created, 0);
    for (const Case& c : cases) {
        Buffers b;
        // The entry point upper-cases the caller's text in place, so it gets a writable copy and
        // not the literal.
        std::string text = c.text;
        EXPECT_EQ(CE16CALCNOW(e.handle, text.data(), b.result), 19) << c.text;
        EXPECT_EQ(text, c.upper);
        EXPECT_TRUE(b.result_untouched()) << c.text;
    }
}

TEST(EntryPoints, TextTooLongForTheWorkBufferReturns19) {
    Engine e;
    // The leading plus makes these texts 243, 301 and 5001 characters long.
    for (const std::size_t length : {242u, 300u, 5000u}) {
        Buffers b;
        std::string text(1, '+');
        text.append(length, '1');
        EXPECT_EQ(CE16CALCNOW(e.handle, text.data(), b.result), 19) << length;
        EXPECT_TRUE(b.result_untouched());
    }
}

TEST(EntryPoints, HandlesThatNameNoInstance) {
    std::uint16_t handle = 0;
    ASSERT_EQ(CE16CREATEINSTANCE(&handle), 0);
    ASSERT_EQ(CE16DESTROYINSTANCE(handle), 0);
    // Created after the first instance is gone. The test relies on the freed number not being
    // issued again at once; otherwise the stale handle would name this instance.
    Engine live;
    // A handle that is live but belongs to a block of another use. It has to be refused for its
    // use, as a lookup of the number alone would find a block.
    const std::uint16_t string_area_handle =
        static_cast<const kalven::Instance*>(kalven::block_address(live.handle, kalven::BlockUse::instance))
            ->evaluation.string_area.handle;
    ASSERT_NE(string_area_handle, 0);
    for (const std::uint16_t bad : {handle, std::uint16_t{0}, std::uint16_t{0xFFFF}, string_area_handle}) {
        Buffers b;
        char formula[] = "+1";
        EXPECT_EQ(CE16CALCNOW(bad, formula, b.result), 70) << bad;
        EXPECT_STREQ(formula, "+1");
        EXPECT_TRUE(b.result_untouched());
        EXPECT_EQ(CEHANDLEWM_WININICHANGE(bad, "INTL"), 70);
        EXPECT_EQ(CE16DESTROYINSTANCE(bad), 70);
    }
    // The string area survived the attempt to release it.
    EXPECT_NE(kalven::block_size(string_area_handle), 0u);
    EXPECT_EQ(live.calc("+\"a\"&\"b\""), "AB");
}

TEST(EntryPoints, CreateFailsCleanlyWithoutMemory) {
    std::uint16_t handle = 0x1234;
    kalven::refuse_next_block_requests(1);
    EXPECT_EQ(CE16CREATEINSTANCE(&handle), 70);
    // On failure the caller's variable is not written. A null pointer for it gets the same code
    // 70.
    EXPECT_EQ(handle, 0x1234);
    EXPECT_EQ(CE16CREATEINSTANCE(nullptr), 70);
    Engine after;
    EXPECT_EQ(after.created, 0);
}

TEST(EntryPoints, EachInstanceHasItsOwnStringAreaFromCreationToDestruction) {
    // Returns the string area's record by value, so area_a can still be used after its instance
    // has been destroyed.
    const auto area_of = [](std::uint16_t handle) {
        return static_cast<const kalven::Instance*>(kalven::block_address(handle, kalven::BlockUse::instance))
            ->evaluation.string_area;
    };
    Engine a, b;
    const kalven::StringArea area_a = area_of(a.handle);
    ASSERT_NE(area_a.handle, 0);
    EXPECT_NE(area_a.handle, area_of(b.handle).handle);
    EXPECT_EQ(area_a.size, 1024);
    EXPECT_EQ(kalven::block_size(area_a.handle), 1024u);
    // Strings of one instance are not seen by the other's requests.
    EXPECT_EQ(a.calc("+\"left\"&\"\""), "LEFT");
    EXPECT_EQ(b.calc("+\"right\"&\"\""), "RIGHT");
    ASSERT_EQ(CE16DESTROYINSTANCE(a.handle), 0);
    EXPECT_EQ(kalven::block_size(area_a.handle), 0u);
}

TEST(EntryPoints, CreateWithoutMemoryForTheStringAreaIsError68AndKeepsNothing) {
    // The handle the next allocation would issue: the instance's block.
    std::uint16_t probe = 0;
    // Handles are issued in rising order, and 0 is skipped as it names no block: after 0xFFFF
    // comes 1. Allocating and releasing a probe therefore tells which handle comes next, and the
    // size check below proves that the half-made instance was released.
    ASSERT_TRUE(kalven::allocate_block(8, kalven::BlockUse::other, probe));
    ASSERT_TRUE(kalven::release_block(probe));
    const auto next = static_cast<std::uint16_t>(probe == 0xFFFF ? 1 : probe + 1);
    std::uint16_t handle = 0x1234;
    kalven::testing::MessageCapture messages;
    kalven::refuse_next_block_requests(1, 1);  // the instance's block is given, its string area refused
    EXPECT_EQ(CE16CREATEINSTANCE(&handle), 68);
    EXPECT_EQ(handle, 0x1234);
    // Running out of memory for the string area is a fatal error with a message, unlike the plain
    // 70 when the first block is refused.
    EXPECT_EQ(messages.count, 1);
    EXPECT_EQ(kalven::block_size(next), 0u);
    Engine after;
    EXPECT_EQ(after.created, 0);
}

// Every instance holds two handles. When none, or only one, is free, no
// instance can be had: 70 without a message, nothing kept, as without
// memory; the C++ wrapper says so.
TEST(EntryPoints, CreateWithoutAFreeHandleIs70) {
    std::vector<std::uint16_t> taken;
    // The condition allocates and writes h; the loop ends when no handle is left. The check below
    // makes sure that handles ran out and not memory early on.
    for (std::uint16_t h = 0; kalven::allocate_block(8, kalven::BlockUse::other, h);) taken.push_back(h);
    ASSERT_GT(taken.size(), 60000u);
    kalven::testing::MessageCapture messages;
    // With one handle free, the instance's block gets it and the string area finds none. The
    // result is still 70, not the 68 that stands for refused memory.
    for (const int free_handles : {0, 1}) {
        if (free_handles == 1) {
            ASSERT_TRUE(kalven::release_block(taken.back()));
        }
        std::uint16_t handle = 0x1234;
        EXPECT_EQ(CE16CREATEINSTANCE(&handle), KALVEN_NO_INSTANCE) << free_handles;
        EXPECT_EQ(handle, 0x1234);
        const kalven::Engine engine;
        EXPECT_EQ(engine.creation_code(), KALVEN_NO_INSTANCE);
        EXPECT_EQ(engine.creation_error().code(), KALVEN_NO_INSTANCE);
        EXPECT_STREQ(engine.creation_error().what(), "no instance handle free");
        EXPECT_EQ(engine.creation_error().text(), "no instance handle free");
    }
    EXPECT_EQ(messages.count, 0);
    std::uint16_t probe = 0;
    ASSERT_TRUE(kalven::allocate_block(8, kalven::BlockUse::other, probe));  // the one freed handle is free again
    ASSERT_TRUE(kalven::release_block(probe));
    // The last handle was released in the loop above; releasing it again would fail the assertion
    // below.
    taken.pop_back();
    for (const std::uint16_t h : taken) ASSERT_TRUE(kalven::release_block(h));
    Engine after;
    EXPECT_EQ(after.created, 0);
    EXPECT_EQ(after.calc("+1+1"), "2");
}

TEST(EntryPoints, InstanceIsACopyAndTheInitialBlockIsNeverWritten) {
    std::vector<unsigned char> before(sizeof(kalven::Instance));
    // A byte copy of the initial block, taken before any instance of this test exists and compared
    // after calculations, a fatal error and the termination entry.
    std::memcpy(before.data(), &kalven::initial_data_block(), before.size());
    Engine a, b;
    ASSERT_NE(a.handle, b.handle);
    const auto* in = static_cast<const kalven::Instance*>(kalven::block_address(a.handle, kalven::BlockUse::instance));
    ASSERT_NE(in, nullptr);
    {
        kalven::testing::MessageCapture quiet;
        EXPECT_EQ(a.calc("+" + std::string(124, '(') + "1"), "#4");  // a fatal error
    }
    EXPECT_EQ(a.calc("+\"x\"&\"y\""), "XY");
    EXPECT_EQ(WEP(0), 1);
    { Engine c; }
    EXPECT_EQ(std::memcmp(before.data(), &kalven::initial_data_block(), before.size()), 0);
    EXPECT_STREQ(in->words.na_text, "NA ");
    EXPECT_STREQ(in->words.err_text, "ERR ");
    EXPECT_STREQ(in->compiler.operator_words[1], "#OR#");
    EXPECT_EQ(kalven::block_size(a.handle), sizeof(kalven::Instance));
}

TEST(EntryPoints, TerminationEntryReturnsOne) { EXPECT_EQ(WEP(0), 1); }

}  // namespace
