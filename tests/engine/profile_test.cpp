#include "base/platform/profile.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <string>

#include "base/memory_block.h"
#include "base/platform/profile_utf16.h"
#include "support.h"

namespace kalven {
namespace {

using platform::Profile;
using testing::Engine;
using testing::ProfileFile;

// What the code under test writes to standard error while it lives.
class StderrCapture {
public:
    StderrCapture() {
        std::fflush(stderr);
        saved_ = dup(STDERR_FILENO);
        file_ = std::tmpfile();
        dup2(fileno(file_), STDERR_FILENO);
    }
    ~StderrCapture() { restore(); }
    std::string text() {
        restore();
        std::string out;
        std::rewind(file_);
        for (int c; (c = std::fgetc(file_)) != EOF;) out += static_cast<char>(c);
        return out;
    }

private:
    void restore() {
        if (saved_ < 0) return;
        std::fflush(stderr);
        dup2(saved_, STDERR_FILENO);
        close(saved_);
        saved_ = -1;
    }
    int saved_ = -1;
    std::FILE* file_ = nullptr;
};

// KALVEN_PROFILE names `path` while it lives.
class NamedProfile {
public:
    explicit NamedProfile(const std::string& path) { setenv("KALVEN_PROFILE", path.c_str(), 1); }
    ~NamedProfile() { setenv("KALVEN_PROFILE", "", 1); }
};

char decimal_of(const Profile& p) {
    char buffer[8];
    return p.query_string("INTL", "sDecimal", ".", buffer, sizeof buffer) ? buffer[0] : '.';
}

std::string with_name(std::string text, const std::string& name) {
    if (const std::size_t at = text.find("FILE"); at != std::string::npos) text.replace(at, 4, name);
    return text;
}

int lines_of(const std::string& text) {
    int n = 0;
    for (char c : text) n += c == '\n';
    return n;
}

// Never a wait or a read that does not end: what is not a regular file of
// a sane size is one line naming it, and the defaults.
TEST(Profile, OnlyARegularFileOfASaneSizeIsRead) {
    char dir[] = "/tmp/kalven-profile-dir-XXXXXX";
    ASSERT_NE(mkdtemp(dir), nullptr);
    const std::string fifo = std::string(dir) + "/fifo";
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    const std::string big = std::string(dir) + "/big.ini";
    std::ofstream(big) << "[INTL]\nsDecimal=,\n" << std::string((1 << 20) + 1, ';') << '\n';

    struct Case {
        std::string path;
        const char* reason;
    };
    const Case cases[] = {
        {"/dev/zero", "not a regular file"},
        {fifo, "not a regular file"},
        {dir, "Is a directory"},
        {std::string(dir) + "/missing.ini", "No such file or directory"},
        {big, "larger than 1 MiB"},
    };
    for (const Case& c : cases) {
        NamedProfile named(c.path);
        StderrCapture capture;
        const Profile p = Profile::read();
        EXPECT_EQ(decimal_of(p), '.') << c.path;
        EXPECT_EQ(capture.text(),
                  "kalven: cannot read the profile " + c.path + ": " + c.reason + "; using the defaults\n");
    }
    std::remove(big.c_str());
    std::remove(fifo.c_str());
    rmdir(dir);
}

TEST(Profile, NoProfileAndAMissingUnnamedOneAreSilent) {
    char home[] = "/tmp/kalven-home-XXXXXX";
    ASSERT_NE(mkdtemp(home), nullptr);
    const char* old_home = std::getenv("HOME");
    const std::string saved_home = old_home ? old_home : "";
    setenv("HOME", home, 1);
    unsetenv("XDG_CONFIG_HOME");
    StderrCapture capture;
    {
        NamedProfile none("");
        EXPECT_EQ(decimal_of(Profile::read()), '.');
    }
    unsetenv("KALVEN_PROFILE");  // ~/.config/kalven/profile.ini, not there
    EXPECT_EQ(decimal_of(Profile::read()), '.');
    EXPECT_EQ(capture.text(), "");
    setenv("HOME", saved_home.c_str(), 1);
    setenv("KALVEN_PROFILE", "", 1);
    rmdir(home);
}

// `text` in UTF-16 of either order of bytes, without a mark.
std::string utf16(std::u16string_view text, bool little) {
    std::string bytes;
    for (const char16_t unit : text) {
        const char low = static_cast<char>(unit & 0xFF), high = static_cast<char>(unit >> 8);
        bytes += little ? low : high;
        bytes += little ? high : low;
    }
    return bytes;
}

// A bad line costs that line only, and the first is reported with its
// number, once per read.
TEST(Profile, ABadLineKeepsEveryOtherSetting) {
    const std::string long_comment = "; " + std::string(250, 'x');
    struct Case {
        std::string text;
        char decimal, list;
        std::string report;  // FILE stands for the file's name
    };
    const Case cases[] = {
        {"[INTL]\nsDecimal=,\nno equals sign here\nsList=;\n", ',', ';',
         "kalven: FILE:3: not a setting (KEY=VALUE), a [SECTION] or a ; comment; line ignored\n"},
        {"[INTL]\nsDecimal=,\n" + long_comment + "\nsList=;\n", ',', ';',
         "kalven: FILE:3: longer than 197 characters; only its beginning is read\n"},
        // The tail of a long line is not a line of its own.
        {"[INTL]\n" + long_comment + " sDecimal=,\n", '.', ',',
         "kalven: FILE:2: longer than 197 characters; only its beginning is read\n"},
        {"[INTL]\r\nbad\r\nsDecimal=,\r\nworse\r\nsList=;\r\n", ',', ';',
         "kalven: FILE:2: not a setting (KEY=VALUE), a [SECTION] or a ; comment; line ignored\n"},
        {"\xEF\xBB\xBF[INTL]\nsDecimal=,\nsList=;\n", ',', ';', ""},  // a UTF-8 mark is read past
        {"[INTL\nsDecimal=,\n", '.', ',',
         "kalven: FILE:1: not a setting (KEY=VALUE), a [SECTION] or a ; comment; line ignored\n"},
        // UTF-16, as an editor may save the file: read as UTF-8 is.
        {"\xFF\xFE" + utf16(u"[INTL]\r\nsDecimal=,\r\nsList=;\r\n", true), ',', ';', ""},
        {utf16(u"[INTL]\nsDecimal=,\nsList=;\n", false), ',', ';', ""},  // big-endian, no mark
        {"\xFF\xFE" + utf16(u"[INTL]\nsDecimal=\u00B7\nsList=;\n", true), '\xB7', ';', ""},
        {"\xFF\xFE" + utf16(u"[INTL]\nsDecimal=,\nsThousand=\u4E00\nsList=;\n", true), ',', ';',
         "kalven: FILE:3: sThousand \"\u4E00\" is not a character of code page 1004; \",\" is used\n"},
        {"\xFF\xFE" + utf16(u"[INTL]\nsDecimal=,\n", true) + std::string("\x00\xDC", 2) + utf16(u"\nsList=;\n", true),
         ',', ';', "kalven: FILE:3: half of a UTF-16 surrogate pair alone; line ignored\n"},
        // A UTF-8 character is the byte of its page; a byte that is no UTF-8
        // is taken as it is, as a file of the page itself.
        {"[INTL]\nsDecimal=\u00B7\nsList=;\n", '\xB7', ';', ""},
        {"[INTL]\nsDecimal=\u00B7\nsList=;\n[KALVEN]\nCodePage=850\n", '\xFA', ';', ""},
        {"[INTL]\nsDecimal=\xB7\nsList=;\n", '\xB7', ';', ""},
        {"\xFF\xFE" + utf16(u"[INTL]\nsDecimal=,\n", true) + "x", '.', ',',
         "kalven: cannot read the profile FILE: UTF-16 text that cannot be read; using the defaults\n"},
    };
    for (const Case& c : cases) {
        ProfileFile profile(c.text);
        const std::string want = with_name(c.report, profile.path());
        StderrCapture capture;
        Engine e;
        e.reread_settings();
        const Instance& in = *static_cast<const Instance*>(block_address(e.handle, BlockUse::instance));
        EXPECT_EQ(in.national.decimal, c.decimal) << c.text;
        EXPECT_EQ(in.national.list_separator, c.list) << c.text;
        EXPECT_EQ(capture.text(), want) << c.text;
    }
}

// Values the engine cannot use are reported with their line; the clash of
// the decimal character and the separator is kept, since formulas written
// for it give what they always gave.
TEST(Profile, UnusableValuesAreReported) {
    struct Case {
        const char* text;
        const char* report;  // FILE stands for the file's name
        const char* formula;
        const char* result;
    };
    const Case cases[] = {
        {"[KALVEN]\nSortOrder=Bogus\n",
         "kalven: FILE:2: SortOrder \"Bogus\" is not NumbersLast, NumbersFirst or ASCII; NumbersLast is used\n",
         "+\"A\"<\"a\"", "0"},
        {"[KALVEN]\n\nCodePage=9999\n", "kalven: FILE:3: CodePage \"9999\" is not 1004, 850 or 437; 1004 is used\n",
         "+\"\xFF\"", "\x9F"},
        {"[INTL]\nsDecimal=,\nsList=,\n",
         "kalven: FILE:3: sDecimal and sList are both \",\": it is read as the decimal character, so separate "
         "arguments with "
         "\";\"\n",
         "@SUM(1;2,5)", "3,5"},
        {"[INTL]\nsDecimal=,\n",
         "kalven: FILE:2: sDecimal and sList are both \",\": it is read as the decimal character, so separate "
         "arguments with "
         "\";\"\n",
         "+1,5*2", "3"},
        // A character that cannot be a national character is read as it
        // always was, and reported.
        {"[INTL]\nsDecimal=1\nsList=;\n",
         "kalven: FILE:2: sDecimal \"1\" is not a printable character other than a digit, a letter, an operator, a "
         "quotation mark, @, $, (, ) or a space; \"1\" is used\n",
         "+5/2", "215"},
        {"[INTL]\nsThousand=\u201C\n",
         "kalven: FILE:2: sThousand \"\u201C\" is not a printable character other than a digit, a letter, an operator, "
         "a quotation mark, @, $, (, ) or a space; \"\u201C\" is used\n",
         "+5/2", "2.5"},
        {"[INTL]\nsDecimal=\xE9\nsList=;\n",  // é in a file of the page's own bytes
         "kalven: FILE:2: sDecimal \"\u00E9\" is not a printable character other than a digit, a letter, an operator, "
         "a quotation mark, @, $, (, ) or a space; \"\u00E9\" is used\n",
         "+1", "1"},
        {"[INTL]\nsList=\u20AC\n",
         "kalven: FILE:2: sList \"\u20AC\" is not a character of code page 1004; \",\" is used\n", "@SUM(1,2)", "3"},
    };
    for (const Case& c : cases) {
        ProfileFile profile(c.text);
        StderrCapture capture;
        Engine e;
        e.reread_settings();
        const std::string report = capture.text();
        EXPECT_EQ(report, with_name(c.report, profile.path()));
        EXPECT_EQ(lines_of(report), 1);
        EXPECT_EQ(e.calc(c.formula), c.result) << c.text;
    }
}

// Every character comes through as UTF-8, pairs of surrogates too; half a
// pair alone costs its line, and the lines keep their numbers.
TEST(ProfileUtf16, ConvertsToUtf8) {
    const auto converted = platform::utf16_to_utf8(
        "\xFF\xFE" + utf16(u"[INTL]\r\nsCurrency=\u00A3\u20AC\r\ns=\U0001F600\r\nsList=;", true));
    ASSERT_TRUE(converted.has_value());
    EXPECT_EQ(converted->text, "[INTL]\r\nsCurrency=\u00A3\u20AC\r\ns=\U0001F600\r\nsList=;");
    EXPECT_EQ(converted->first_lost_line, 0);
    const auto lone_surrogate =
        platform::utf16_to_utf8(utf16(u"a=1\n", true) + std::string("\x00\xD8", 2) + utf16(u"x\nb=2", true));
    ASSERT_TRUE(lone_surrogate.has_value());
    EXPECT_EQ(lone_surrogate->text, "a=1\n\nb=2");
    EXPECT_EQ(lone_surrogate->first_lost_line, 2);
    // A pair cut off by the end is no whole text.
    EXPECT_FALSE(platform::utf16_to_utf8(utf16(u"a=1\n", true) + std::string("\x3D\xD8", 2)).has_value());
}

}  // namespace
}  // namespace kalven
