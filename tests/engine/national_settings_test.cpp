#include <gtest/gtest.h>

#include "convert/national_settings.h"
#include "engine/memory_block.h"
#include "support.h"

namespace kalven {
namespace {

using testing::Engine;
using testing::ProfileFile;

const Instance& instance(const Engine& e) {
    return *static_cast<const Instance*>(block_address(e.handle, BlockUse::instance));
}

TEST(NationalSettings, DefaultsWithoutAProfile) {
    Engine e;
    EXPECT_EQ(instance(e).national.decimal, '.');
    EXPECT_EQ(instance(e).national.list_separator, ',');
    EXPECT_EQ(instance(e).national.thousands, ',');
    EXPECT_EQ(instance(e).evaluation.collation_table, 200);
}

TEST(NationalSettings, ReadFromTheProfileOnNotice) {
    ProfileFile profile("[INTL]\nsDecimal=,\nsList=;\nsThousand=.x\n[KALVEN]\nSortOrder=ASCII\n");
    Engine e;
    EXPECT_EQ(instance(e).national.decimal, '.');  // load-time values until told
    e.reread_settings();
    EXPECT_EQ(instance(e).national.decimal, ',');
    EXPECT_EQ(instance(e).national.list_separator, ';');
    EXPECT_EQ(instance(e).national.thousands, '.');  // only the first character
    EXPECT_EQ(instance(e).evaluation.collation_table, 202);
}

TEST(NationalSettings, NoticeNamesAndNull) {
    ProfileFile profile("[INTL]\nsDecimal=,\n");
    struct Case {
        const char* name;
        bool rereads;
    };
    constexpr Case cases[] = {{"intl", true},   {"InTl", true}, {"INTL", true},     {nullptr, true},
                              {"INTLX", false}, {"INT", false}, {"WINDOWS", false}, {"", false}};
    for (const Case& c : cases) {
        Engine e;
        EXPECT_EQ(CEHANDLEWM_WININICHANGE(e.handle, c.name), 0);
        EXPECT_EQ(instance(e).national.decimal, c.rereads ? ',' : '.') << (c.name ? c.name : "null");
    }
    const std::string long_name(300, 'I');
    Engine e;
    EXPECT_EQ(CEHANDLEWM_WININICHANGE(e.handle, long_name.c_str()), 0);
    EXPECT_EQ(instance(e).national.decimal, '.');
}

TEST(NationalSettings, InstancesAreIndependent) {
    ProfileFile profile("[INTL]\nsDecimal=,\n");
    Engine a, b;
    a.reread_settings();
    EXPECT_EQ(instance(a).national.decimal, ',');
    EXPECT_EQ(instance(b).national.decimal, '.');
    EXPECT_EQ(initial_data_block().national.decimal, '.');
}

TEST(NationalSettings, MissingOrMalformedProfileGivesTheDefaults) {
    const char* broken[] = {"[INTL\nsDecimal=,\n", "sDecimal=,\n", "[intl]\nsdecimal=,\n", "[INTL]\nsDecimal=\n",
                            "\x01\x02\xff garbage [[[\n"};
    for (const char* text : broken) {
        ProfileFile profile(text);
        Engine e;
        e.reread_settings();
        EXPECT_EQ(instance(e).national.decimal, '.') << text;
    }
    setenv("KALVEN_PROFILE", "/nonexistent/dir/profile.ini", 1);
    Engine e;
    e.reread_settings();
    EXPECT_EQ(instance(e).national.decimal, '.');
}

}  // namespace
}  // namespace kalven
