/*
 * Checks the ways an instance comes by its decimal, list separator and thousands characters, sort
 * order and code page: the defaults, a profile read again on a notice, a profile file read by
 * name, the settings call and a copy from another instance. Results are looked at in the
 * instance's memory block, through the settings call that reads them back, and through formulas
 * whose values depend on them. A profile written by a test has no effect until the engine is told
 * to read it, so the order of notice and check matters throughout.
 */
#include <gtest/gtest.h>

#include "base/memory_block.h"
#include "convert/national_settings_reader.h"
#include "support.h"

namespace kalven {
namespace {

using testing::Engine;
using testing::ProfileFile;

// Refers to the instance inside its memory block and not to a copy, so each call sees the current
// values. The handle must be that of a live instance, as the address is used without a check for
// null.
const Instance& instance(const Engine& e) {
    return *static_cast<const Instance*>(block_address(e.handle, BlockUse::instance));
}

TEST(NationalSettings, DefaultsWithoutAProfile) {
    Engine e;
    EXPECT_EQ(instance(e).national.decimal, '.');
    EXPECT_EQ(instance(e).national.list_separator, ',');
    EXPECT_EQ(instance(e).national.thousands, ',');
    // Table 200 goes with the default sort order; SortOrder=ASCII selects 202 in the next test.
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

// The whole name has to match, in upper or lower case, and null rereads as INTL does, while an
// empty name does not. The call answers 0 either way, so only the decimal character tells whether
// the profile was read.
TEST(NationalSettings, NoticeNamesAndNull) {
    ProfileFile profile("[INTL]\nsDecimal=,\n");
    struct Case {
        const char* name;
        bool rereads;
    };
    constexpr Case cases[] = {{"intl", true},   {"InTl", true}, {"INTL", true},     {nullptr, true},
                              {"INTLX", false}, {"INT", false}, {"WINDOWS", false}, {"", false}};
    for (const Case& c : cases) {
        // A new engine for each case: a comma read in an earlier case would otherwise stay and
        // hide a notice that was ignored.
        Engine e;
        EXPECT_EQ(CEHANDLEWM_WININICHANGE(e.handle, c.name), 0);
        EXPECT_EQ(instance(e).national.decimal, c.rereads ? ',' : '.') << (c.name ? c.name : "null");
    }
    // A name far longer than INTL, beginning with the same letter, is ignored like other foreign
    // names.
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
    // A reread writes to the one instance only; the initial values outside it keep the dot.
    EXPECT_EQ(initial_data_block().national.decimal, '.');
}

TEST(NationalSettings, MissingOrMalformedProfileGivesTheDefaults) {
    // In turn: a section without its closing bracket, a key before any section, section and key in
    // lower case (which a notice's name may be, but not these), a key without a value, and bytes
    // that are no profile at all.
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

// --- the settings calls -----------------------------------------------------

struct kalven_settings settings_of(const Engine& e) {
    // The word struct is needed here, because a function of the same name hides the type. The
    // braces zero the fields, so a failed call leaves known values to compare.
    struct kalven_settings s {};
    EXPECT_EQ(kalven_settings(e.handle, &s), KALVEN_OK);
    return s;
}

// Compares field by field, so that a failure names the setting that differs.
void expect_same_settings(const struct kalven_settings& a, const struct kalven_settings& b) {
    EXPECT_EQ(a.decimal, b.decimal);
    EXPECT_EQ(a.list_separator, b.list_separator);
    EXPECT_EQ(a.thousands, b.thousands);
    EXPECT_EQ(a.code_page, b.code_page);
    EXPECT_EQ(a.sort_order, b.sort_order);
}

// Formulas whose results depend on every setting: the decimal character in
// and out, the separator, the thousands character, the sort order and the
// code page's capitals.
const char* const settings_formulas[] = {
    "+10/4",          "1,5*2",     "@SUM(1;2;3)", "@SUM(1,2)", "@STRING(1234567,2)", "+\"a\"<\"B\"", "+\"1\"<\"a\"",
    "+\"\x82t\x82\"", "+\"\xe9\"", "1.5",         ",5",        "@VALUE(\"2,5\")"};

TEST(NationalSettings, SetSettingsGiveWhatTheProfileGives) {
    ProfileFile profile("[INTL]\nsDecimal=,\nsList=;\nsThousand=.\n[KALVEN]\nSortOrder=ASCII\nCodePage=850\n");
    // One engine takes the settings from the profile, one from the call, and the third keeps the
    // defaults to show that the formulas react to the settings at all.
    Engine read, set, defaults;
    read.reread_settings();
    const struct kalven_settings wanted { ',', ';', '.', 850, KALVEN_SORT_ASCII };
    ASSERT_EQ(kalven_set_settings(set.handle, &wanted), KALVEN_OK);
    expect_same_settings(settings_of(read), wanted);
    expect_same_settings(settings_of(set), wanted);
    bool any_differs_from_the_defaults = false;
    for (const char* formula : settings_formulas) {
        EXPECT_EQ(set.calc(formula), read.calc(formula)) << formula;
        any_differs_from_the_defaults = any_differs_from_the_defaults || set.calc(formula) != defaults.calc(formula);
    }
    // Without this, formulas that ignore the settings would make the comparisons above pass for
    // nothing.
    EXPECT_TRUE(any_differs_from_the_defaults);
    // A profile-change notice reads the profile again over them.
    const struct kalven_settings plain { '.', ',', ',', 1004, KALVEN_SORT_NUMBERS_LAST };
    // Every field of plain differs from wanted, so a notice that failed to reread any one of them
    // would show below.
    ASSERT_EQ(kalven_set_settings(set.handle, &plain), KALVEN_OK);
    set.reread_settings();
    expect_same_settings(settings_of(set), wanted);
}

TEST(NationalSettings, ReadAProfileFile) {
    ProfileFile profile("[INTL]\nsDecimal=,\nsList=;\n[KALVEN]\nSortOrder=NumbersFirst\nCodePage=437\n");
    Engine from_file, from_notice;
    // Has to come before the variable is unset, since the notice finds the profile through it.
    from_notice.reread_settings();
    unsetenv("KALVEN_PROFILE");  // the file is read by its name alone
    ASSERT_EQ(kalven_read_profile(from_file.handle, profile.path().c_str()), KALVEN_OK);
    expect_same_settings(settings_of(from_file), settings_of(from_notice));
    // NumbersFirst is not the default, so this rules out that both engines agree merely because
    // neither read the file.
    EXPECT_EQ(settings_of(from_file).sort_order, KALVEN_SORT_NUMBERS_FIRST);
    for (const char* formula : settings_formulas) EXPECT_EQ(from_file.calc(formula), from_notice.calc(formula));
    // A file that is not there gives the defaults.
    ASSERT_EQ(kalven_read_profile(from_file.handle, "/nonexistent/profile.ini"), KALVEN_OK);
    // The call still answers KALVEN_OK, and the comma and semicolon of the earlier read are gone:
    // a read starts over from the defaults and does not add to what the instance had.
    expect_same_settings(settings_of(from_file), {'.', ',', ',', 1004, KALVEN_SORT_NUMBERS_LAST});
}

TEST(NationalSettings, UnusableSettingsChangeNothing) {
    Engine e;
    const struct kalven_settings before = settings_of(e);
    // Each row has a single fault among settings that differ from the defaults. The row with sort
    // order 3, for example, also carries a comma and a semicolon, so storing the fields before
    // checking them all would be seen.
    const struct kalven_settings unusable[] = {
        {'\0', ';', '.', 1004, KALVEN_SORT_ASCII},
        {',', '\0', '.', 1004, KALVEN_SORT_ASCII},
        {',', ';', '\0', 1004, KALVEN_SORT_ASCII},
        {',', ';', '.', 1252, KALVEN_SORT_ASCII},
        {',', ';', '.', 1004, 3},
        // Characters a formula or a result would be mistaken for: a digit
        // (10/4 gave 0), a letter (2E5 read wrongly), a line feed (a result
        // on two lines), a quotation mark, a space, an operator.
        {'1', ';', '.', 1004, KALVEN_SORT_NUMBERS_LAST},
        {'E', ';', '.', 1004, KALVEN_SORT_NUMBERS_LAST},
        {'\n', ';', '.', 1004, KALVEN_SORT_NUMBERS_LAST},
        {',', '"', '.', 1004, KALVEN_SORT_NUMBERS_LAST},
        {',', ';', ' ', 1004, KALVEN_SORT_NUMBERS_LAST},
        {',', '+', '.', 1004, KALVEN_SORT_NUMBERS_LAST},
        {'\xE9', ';', '.', 1004, KALVEN_SORT_NUMBERS_LAST},  // é
        {'\xFA', ';', '.', 1004, KALVEN_SORT_NUMBERS_LAST},  // ú in 1004, the middle dot in 850
        {'\x81', ';', '.', 1004, KALVEN_SORT_NUMBERS_LAST},  // undefined in 1004
        // A decimal character that also separates arguments.
        {',', ',', '.', 1004, KALVEN_SORT_NUMBERS_LAST},
    };
    for (const struct kalven_settings& s : unusable) {
        EXPECT_EQ(kalven_set_settings(e.handle, &s), KALVEN_NOT_A_FORMULA)
            << s.decimal << s.list_separator << s.thousands;
        // Compared after each refusal, as the one engine serves all rows and a change would
        // otherwise be blamed on a later one.
        expect_same_settings(settings_of(e), before);
    }
}

// A copy takes whatever the instance has, also what a profile gave that
// the settings call refuses.
TEST(NationalSettings, CopySettingsTakesWhatAProfileGave) {
    // With no sList the separator stays the default comma, the same as the decimal character, and
    // the thousands character is a digit. The settings call refuses both, so only a copy can pass
    // them on.
    ProfileFile profile("[INTL]\nsDecimal=,\nsThousand=1\n[KALVEN]\nSortOrder=ASCII\nCodePage=850\n");
    Engine read, copy;
    read.reread_settings();
    ASSERT_EQ(kalven_copy_settings(copy.handle, read.handle), KALVEN_OK);
    expect_same_settings(settings_of(copy), {',', ',', '1', 850, KALVEN_SORT_ASCII});
    for (const char* formula : settings_formulas) EXPECT_EQ(copy.calc(formula), read.calc(formula)) << formula;
    // Copying an instance onto itself is allowed and changes nothing.
    ASSERT_EQ(kalven_copy_settings(copy.handle, copy.handle), KALVEN_OK);
    expect_same_settings(settings_of(copy), settings_of(read));
    // Handle 0 is refused as source and as target, and the copy keeps its settings.
    EXPECT_EQ(kalven_copy_settings(copy.handle, 0), KALVEN_NO_INSTANCE);
    EXPECT_EQ(kalven_copy_settings(0, read.handle), KALVEN_NO_INSTANCE);
    expect_same_settings(settings_of(copy), settings_of(read));
}

TEST(NationalSettings, UsableCharactersOfEachPage) {
    // Whether a character is usable depends on the code page given with it: FA is refused as a
    // letter in 1004 above, but taken here as the middle dot of 850.
    const struct kalven_settings usable[] = {
        {'\xB7', ';', '\xA0', 1004, KALVEN_SORT_NUMBERS_LAST},  // the middle dot, the no-break space
        {',', ';', '\'', 1004, KALVEN_SORT_NUMBERS_LAST},       // the apostrophe of Swiss thousands
        {'\xFA', ';', '\xFF', 850, KALVEN_SORT_NUMBERS_LAST},   // the same in 850
        {'.', ':', '_', 437, KALVEN_SORT_NUMBERS_LAST},
    };
    for (const struct kalven_settings& s : usable) {
        Engine e;
        ASSERT_EQ(kalven_set_settings(e.handle, &s), KALVEN_OK) << s.decimal << s.list_separator << s.thousands;
        expect_same_settings(settings_of(e), s);
    }
    Engine e;
    ASSERT_EQ(kalven_set_settings(e.handle, &usable[0]), KALVEN_OK);
    // The literal is split because a hex escape takes in every hex digit after it: written
    // together, B7 and 5 would be read as one number.
    EXPECT_EQ(e.calc("+10/4"),
              "2\xB7"
              "5");
    // The middle dot is read in the argument 1.5 and written in the sum 3.5, with the semicolon
    // between the arguments.
    EXPECT_EQ(e.calc("@SUM(1\xB7"
                     "5;2)"),
              "3\xB7"
              "5");
}

}  // namespace
}  // namespace kalven
