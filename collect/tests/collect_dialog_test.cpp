#include "collect/collect_dialog.h"

#include <gtest/gtest.h>

#include <sys/mman.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <sstream>

#include "collect/metafile_file.h"
#include "collect/platform/common/shared_flags.h"

#include "gathra/gathra.h"
#include "gathra_test_support.h"

namespace gathra {
namespace {

using namespace pm;
using test::bytes_of;
using test::read_file;

constexpr char spreadsheet_title[] = "Tabula - BUDGET.TAB";

// What a source window received, as text: "command 771 sent", "terminate
// posted", other messages by number.
std::string describe(const std::vector<SimMessage>& messages, HWND dialog) {
    std::ostringstream out;
    for (const SimMessage& m : messages) {
        if (out.tellp() > 0) out << "; ";
        if (m.msg == WM_COMMAND && SHORT1FROMMP(m.mp2) == CMDSRC_MENU && SHORT2FROMMP(m.mp2) == TRUE)
            out << "command " << SHORT1FROMMP(m.mp1);
        else if (m.msg == WM_DDE_TERMINATE && m.mp1 == dialog && m.mp2 == 0)
            out << "terminate";
        else
            out << "message 0x" << std::hex << m.msg << std::dec;
        out << (m.posted ? " posted" : " sent");
    }
    return out.str();
}

int count_events(const SimDesktop& d, SimFileEvent::Kind kind) {
    int n = 0;
    for (const SimFileEvent& e : d.file_events()) n += e.kind == kind;
    return n;
}

struct CopyCase {
    const char* name;
    std::uint32_t mode;
    bool item_disabled;    // the source's menu item 771
    const char* metafile;  // on the clipboard, or nullptr
    bool rich_text;        // "Rich Text Format" on the clipboard
    const char* old_file;  // TEMP01.MET before, or nullptr
    std::uint32_t button;  // 1 "Copy to Scrivo", 2 "Done"
    std::uint32_t result;
    const char* file_after;  // TEMP01.MET after, or nullptr
    bool saved_on_the_way;   // the metafile was saved (even if deleted again)
    const char* received;    // by the source window
    bool alarm;
};

void PrintTo(const CopyCase& c, std::ostream* os) { *os << '"' << c.name << '"'; }

const CopyCase copy_cases[] = {
    {"SpreadsheetItemDisabled", 1, true, "MF", false, nullptr, 1, 2, nullptr, false, "", true},
    {"SpreadsheetMetafileAndRichText", 1, false, "MF", true, nullptr, 1, 0, nullptr, true, "command 771 sent", false},
    {"SpreadsheetMetafile", 1, false, "MF-1", false, nullptr, 1, 1, "MF-1", true, "command 771 sent", false},
    {"SpreadsheetRichTextOnly", 1, false, nullptr, true, "OLD", 1, 0, "OLD", false, "command 771 sent", false},
    {"SpreadsheetNothingOnClipboard", 1, false, nullptr, false, nullptr, 1, 1, nullptr, false, "command 771 sent",
     false},
    {"PresentationReplacesTheFile", 2, false, "SLIDE", false, "OLD", 1, 1, "SLIDE", true, "command 832 sent", false},
    {"PresentationIgnoresRichText", 2, false, "SLIDE", true, nullptr, 1, 1, "SLIDE", true, "command 832 sent", false},
    {"PresentationItemDisabledDoesNotMatter", 2, true, "SLIDE", false, nullptr, 1, 1, "SLIDE", true, "command 832 sent",
     false},
    {"NoCopyModeSendsAndReadsNothing", 0, false, "MF", true, "OLD", 1, 1, "OLD", false, "", false},
    {"OtherModeMetafileStepOnly", 7, false, "MF-7", true, nullptr, 1, 1, "MF-7", true, "", false},
    {"DoneDeletesTheFile", 2, false, "MF", false, "OLD", 2, 0, nullptr, false, "terminate posted", false},
    {"DoneWithoutAFile", 1, false, nullptr, false, nullptr, 2, 0, nullptr, false, "terminate posted", false},
    {"DoneInSpreadsheetModeIgnoresDisabledItem", 1, true, nullptr, false, nullptr, 2, 0, nullptr, false,
     "terminate posted", false},
};

class CopyTest : public test::DesktopTest, public ::testing::WithParamInterface<CopyCase> {};

TEST_P(CopyTest, Runs) {
    const CopyCase& c = GetParam();
    const HWND source = desktop_.create_window(spreadsheet_title);
    desktop_.set_menu_item(source, 771, c.item_disabled);
    if (c.metafile != nullptr) desktop_.put_clipboard_metafile(bytes_of(c.metafile));
    if (c.rich_text) desktop_.put_clipboard_format("Rich Text Format");
    desktop_.put_clipboard_format("Link");
    if (c.old_file != nullptr) test::write_file(metafile(), c.old_file);

    HWND dialog = 0;
    desktop_.queue_action([&](SimDesktop& d) {
        d.advance(1000);
        dialog = d.open_dialog();
    });
    desktop_.queue_action([&](SimDesktop& d) { d.click(c.button); });
    EXPECT_EQ(SHOWCCDIALOG(c.mode, spreadsheet_title, 0x1234), c.result);

    EXPECT_EQ(read_file(metafile()), c.file_after ? std::optional<std::string>(c.file_after) : std::nullopt);
    EXPECT_EQ(count_events(desktop_, SimFileEvent::Kind::saved), c.saved_on_the_way ? 1 : 0);
    EXPECT_EQ(describe(desktop_.received(source), dialog), c.received);
    EXPECT_EQ(desktop_.alarms(), c.alarm ? std::vector<std::uint32_t>{WA_ERROR} : std::vector<std::uint32_t>{});
    EXPECT_EQ(desktop_.open_dialog(), 0u);
    // The entry point took the flags back.
    EXPECT_EQ(desktop_.read_flag(LibraryFlag::rich_text), 0u);
    EXPECT_EQ(desktop_.read_flag(LibraryFlag::copy_disabled), 0u);
}

INSTANTIATE_TEST_SUITE_P(Cases, CopyTest, ::testing::ValuesIn(copy_cases),
                         [](const auto& info) { return std::string(info.param.name); });

// ---- Flags an earlier process left in the user's block ----

// A process that ended inside its dialog left both flags set in the block
// the user's processes share. The next call's result reads only what its
// own dialog sets.
struct StaleFlagsCase {
    const char* name;
    std::uint32_t button;  // 1 "Copy to Scrivo", 2 "Done"
    bool item_disabled;    // the source's menu item 771
    bool rich_text;        // "Rich Text Format" on the clipboard
    std::uint32_t result;
};

void PrintTo(const StaleFlagsCase& c, std::ostream* os) { *os << '"' << c.name << '"'; }

const StaleFlagsCase stale_flags_cases[] = {
    {"DoneIsZero", 2, false, false, 0},
    {"CopyIsOne", 1, false, false, 1},
    // What this call's dialog sets still counts.
    {"CopyWithTheItemDisabledIsTwo", 1, true, false, 2},
    {"CopyWithRichTextIsZero", 1, false, true, 0},
};

class StaleFlagsTest : public test::DesktopTest, public ::testing::WithParamInterface<StaleFlagsCase> {
protected:
    void TearDown() override {
        shm_unlink(block_.name().c_str());
        DesktopTest::TearDown();
    }

    const std::string prefix_ = "/gathra-test-" + std::to_string(getpid()) + "-stale-" + GetParam().name;
    SharedFlags block_{prefix_};
};

TEST_P(StaleFlagsTest, TheResultReadsOnlyWhatThisCallsDialogSet) {
    const StaleFlagsCase& c = GetParam();
    {
        SharedFlags earlier(prefix_);
        earlier.write(LibraryFlag::rich_text, 1);
        earlier.write(LibraryFlag::copy_disabled, 1);
        ASSERT_TRUE(earlier.shared());
    }
    desktop_.use_flags(block_);
    ASSERT_EQ(block_.read(LibraryFlag::copy_disabled), 1u);

    const HWND source = desktop_.create_window(spreadsheet_title);
    desktop_.set_menu_item(source, 771, c.item_disabled);
    desktop_.put_clipboard_metafile(bytes_of("MF"));
    if (c.rich_text) desktop_.put_clipboard_format("Rich Text Format");
    desktop_.queue_action([](SimDesktop& d) { d.advance(1000); });
    desktop_.queue_action([&](SimDesktop& d) { d.click(c.button); });
    EXPECT_EQ(SHOWCCDIALOG(1, spreadsheet_title, 0), c.result);
    EXPECT_TRUE(block_.shared());
    EXPECT_EQ(block_.read(LibraryFlag::rich_text), 0u);
    EXPECT_EQ(block_.read(LibraryFlag::copy_disabled), 0u);
}

INSTANTIATE_TEST_SUITE_P(Cases, StaleFlagsTest, ::testing::ValuesIn(stale_flags_cases),
                         [](const auto& info) { return std::string(info.param.name); });

// ---- A picture that cannot be saved ----

// The copy that cannot write TEMP01.MET sounds the alarm, tells the user
// which file and why in a message box owned by the dialog, and ends the
// dialog with 0: no caller pastes a picture that was not written.
struct NotSavedCase {
    const char* name;
    std::uint32_t mode;
    void (*arrange)(test::DesktopTest& t, SimDesktop& d);
    const char* file;    // the file named, from the scratch directory; "" for TEMP01.MET alone
    const char* reason;  // part of the message after the file
};

void PrintTo(const NotSavedCase& c, std::ostream* os) { *os << c.name; }

class NotSavedTest : public test::DesktopTest, public ::testing::WithParamInterface<NotSavedCase> {};

const NotSavedCase not_saved_cases[] = {
    {"MetafileIsADirectory", 2,
     [](test::DesktopTest& t, SimDesktop&) { std::filesystem::create_directory(t.directory_ / "TEMP01.MET"); },
     "TEMP01.MET", ": Is a directory."},
    {"SpreadsheetMetafileIsADirectory", 1,
     [](test::DesktopTest& t, SimDesktop&) { std::filesystem::create_directory(t.directory_ / "TEMP01.MET"); },
     "TEMP01.MET", ": Is a directory."},
    {"MetafileDirectoryMissing", 2,
     [](test::DesktopTest& t, SimDesktop& d) {
         d.set_environment("GATHRA_METAFILE_DIR", (t.directory_ / "missing").string());
     },
     "missing/TEMP01.MET", ": No such file or directory."},
    {"LibraryPathBeyondTheLimit", 2,
     [](test::DesktopTest&, SimDesktop& d) {
         d.set_library_path("/" + std::string(module_path_size, 'x') + "/libgathra.so.1");
     },
     "", "TEMP01.MET: File name too long."},
};

TEST_P(NotSavedTest, AlarmMessageAndResultZero) {
    const NotSavedCase& c = GetParam();
    const HWND source = desktop_.create_window(spreadsheet_title);
    desktop_.set_menu_item(source, 771, false);
    desktop_.put_clipboard_metafile(bytes_of("NEW"));
    c.arrange(*this, desktop_);
    HWND dialog = 0;
    desktop_.queue_action([&](SimDesktop& d) {
        d.advance(1000);
        dialog = d.open_dialog();
        d.click(1);
    });
    EXPECT_EQ(SHOWCCDIALOG(c.mode, spreadsheet_title, 0), 0u);
    EXPECT_EQ(desktop_.alarms(), std::vector<std::uint32_t>{WA_ERROR});
    ASSERT_EQ(desktop_.message_boxes().size(), 1u);
    const SimMessageBox& box = desktop_.message_boxes()[0];
    const std::string file = *c.file == '\0' ? "" : (directory_ / c.file).string();
    EXPECT_EQ(box.text, "The picture cannot be saved as " + file + c.reason);
    EXPECT_EQ(box.caption, "Picture not saved");
    EXPECT_EQ(box.owner, dialog);
    EXPECT_EQ(box.style & MB_ERROR, MB_ERROR);
    EXPECT_EQ(count_events(desktop_, SimFileEvent::Kind::saved), 0);
    EXPECT_EQ(desktop_.open_dialog(), 0u);
}

INSTANTIATE_TEST_SUITE_P(Cases, NotSavedTest, ::testing::ValuesIn(not_saved_cases),
                         [](const auto& info) { return std::string(info.param.name); });

using MetafileTest = test::DesktopTest;

// A directory the user may not write, as a system-wide install's library
// directory: the old picture can be neither replaced nor removed, and the
// result is 0. (Run as root, the call runs as nobody.)
TEST_F(MetafileTest, UnwritableDirectoryKeepsTheOldPictureAndReturnsZero) {
    test::write_file(metafile(), "OLD");
    const bool root = geteuid() == 0;
    namespace fs = std::filesystem;
    fs::permissions(directory_, root ? fs::perms::owner_all | fs::perms::others_read | fs::perms::others_exec
                                     : fs::perms::owner_read | fs::perms::owner_exec);
    desktop_.create_window("Pictor - TALK.PRE");
    desktop_.put_clipboard_metafile(bytes_of("NEW"));
    desktop_.queue_action([](SimDesktop& d) { d.click(1); });
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        if (root && setuid(65534) != 0) _exit(3);
        const bool zero = SHOWCCDIALOG(2, "Pictor - TALK.PRE", 0) == 0;
        const bool told =
            desktop_.message_boxes().size() == 1 &&
            desktop_.message_boxes()[0].text.find(metafile().string() + ": Permission denied.") != std::string::npos;
        _exit(zero ? (told ? 0 : 2) : 1);
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    fs::permissions(directory_, fs::perms::owner_all);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0) << "1: the result was not 0; 2: no message named the file and the reason";
    EXPECT_EQ(read_file(metafile()), std::optional<std::string>("OLD"));
}

// GATHRA_METAFILE_DIR puts TEMP01.MET into another directory.
TEST_F(MetafileTest, DirectoryFromTheEnvironment) {
    const std::filesystem::path elsewhere = directory_ / "elsewhere";
    std::filesystem::create_directory(elsewhere);
    desktop_.set_environment("GATHRA_METAFILE_DIR", elsewhere.string());
    desktop_.create_window("Pictor - TALK.PRE");
    desktop_.put_clipboard_metafile(bytes_of("SLIDE"));
    desktop_.queue_action([](SimDesktop& d) { d.click(1); });
    EXPECT_EQ(SHOWCCDIALOG(2, "Pictor - TALK.PRE", 0), 1u);
    EXPECT_EQ(read_file(elsewhere / "TEMP01.MET"), std::optional<std::string>("SLIDE"));
    EXPECT_FALSE(read_file(metafile()));
    EXPECT_TRUE(desktop_.message_boxes().empty());
}

// In a directory other users share, TEMP01.MET is the user's alone, and a
// symbolic link another user planted there is removed, never followed.
TEST_F(MetafileTest, InASharedDirectoryThePictureIsTheUsersAlone) {
    const std::filesystem::path shared = directory_ / "shared";
    const std::filesystem::path victim = directory_ / "victim";
    std::filesystem::create_directory(shared);
    test::write_file(victim, "THE USER'S OWN");
    std::filesystem::create_symlink(victim, shared / "TEMP01.MET");
    desktop_.set_environment("GATHRA_METAFILE_DIR", shared.string());
    desktop_.create_window("Pictor - TALK.PRE");
    desktop_.put_clipboard_metafile(bytes_of("SLIDE"));
    desktop_.queue_action([](SimDesktop& d) { d.click(1); });
    const mode_t saved_umask = umask(0);
    EXPECT_EQ(SHOWCCDIALOG(2, "Pictor - TALK.PRE", 0), 1u);
    umask(saved_umask);

    struct stat st {};
    ASSERT_EQ(lstat((shared / "TEMP01.MET").c_str(), &st), 0);
    EXPECT_TRUE(S_ISREG(st.st_mode));
    EXPECT_EQ(st.st_mode & 07777, 0600u);
    EXPECT_EQ(read_file(shared / "TEMP01.MET"), std::optional<std::string>("SLIDE"));
    EXPECT_EQ(read_file(victim), std::optional<std::string>("THE USER'S OWN"));
}

// ---- The search by exact window text ----

struct TitleCase {
    const char* window_text;
    const char* title;
    bool found;
};

void PrintTo(const TitleCase& c, std::ostream* os) { *os << '"' << c.window_text << '"'; }

const TitleCase title_cases[] = {
    {"Pictor - TALK.PRE", "Pictor - TALK.PRE", true},
    {"pictor - talk.pre", "Pictor - TALK.PRE", false},   // case only
    {"Pictor - TALK.PRE", "Pictor", false},              // title is a prefix of the text
    {"Pictor", "Pictor - TALK.PRE", false},              // text is a prefix of the title
    {"Pictor - TALK.PRE ", "Pictor - TALK.PRE", false},  // trailing space
    {"", "", true},                                      // the empty title matches an empty text
};

class TitleTest : public test::DesktopTest, public ::testing::WithParamInterface<TitleCase> {};

TEST_P(TitleTest, FoundOnlyByExactText) {
    const TitleCase& c = GetParam();
    desktop_.create_window("Unrelated window");
    desktop_.create_window(c.window_text);
    bool visible = false;
    desktop_.queue_action([&](SimDesktop& d) {
        d.advance(1000);
        visible = d.WinIsWindowVisible(d.open_dialog());
    });
    SHOWCCDIALOG(0, c.title, 0);
    EXPECT_EQ(visible, c.found) << '"' << c.window_text << "\" for \"" << c.title << '"';
}

INSTANTIATE_TEST_SUITE_P(Titles, TitleTest, ::testing::ValuesIn(title_cases));

// ---- Hidden start, placement and keep-on-top ----

class FloatingTest : public test::DesktopTest {
protected:
    const SimWindow& dialog() const { return *desktop_.window(desktop_.open_dialog()); }
    HWND top() const { return desktop_.window_order().front(); }
};

TEST_F(FloatingTest, HiddenUntilTheSourceAppearsThenBottomRightOnTop) {
    const HWND other = desktop_.create_window("Scrivo - LETTER.DOC");
    desktop_.queue_action([&](SimDesktop& d) {
        // Hidden at once: size 0 x 0 at the bottom of the window order.
        EXPECT_FALSE(d.WinIsWindowVisible(d.open_dialog()));
        EXPECT_EQ(dialog().cx, 0);
        EXPECT_EQ(d.window_order().back(), d.open_dialog());
        d.advance(3000);
        EXPECT_FALSE(d.WinIsWindowVisible(d.open_dialog()));
        // The source application starts; the next tick finds it.
        d.create_window("Pictor - TALK.PRE");
        d.advance(999);
        EXPECT_FALSE(d.WinIsWindowVisible(d.open_dialog()));
        d.advance(1);
        EXPECT_TRUE(d.WinIsWindowVisible(d.open_dialog()));
        // 196 x 48 dialog units at 2 x 2 pixels, right edge on the desktop's, 20 above its bottom.
        EXPECT_EQ(dialog().cx, 392);
        EXPECT_EQ(dialog().cy, 96);
        EXPECT_EQ(dialog().x, 1024 - 392);
        EXPECT_EQ(dialog().y, 20);
        EXPECT_EQ(top(), d.open_dialog());
        EXPECT_NE(d.WinQueryActiveWindow(HWND_DESKTOP), d.open_dialog());
        (void)other;
    });
    SHOWCCDIALOG(2, "Pictor - TALK.PRE", 0);
}

TEST_F(FloatingTest, BackOnTopAtTheNextTickWhenAnotherWindowIsActivated) {
    const HWND source = desktop_.create_window("Pictor - TALK.PRE");
    desktop_.queue_action([&](SimDesktop& d) {
        d.advance(1000);
        d.activate(source);
        EXPECT_EQ(top(), source);
        d.advance(1000);
        EXPECT_EQ(top(), d.open_dialog());
        EXPECT_EQ(d.WinQueryActiveWindow(HWND_DESKTOP), source);
    });
    SHOWCCDIALOG(2, "Pictor - TALK.PRE", 0);
}

TEST_F(FloatingTest, BackOnTopAtOnceWhenLosingTheFocus) {
    const HWND source = desktop_.create_window("Pictor - TALK.PRE");
    desktop_.queue_action([&](SimDesktop& d) {
        d.advance(1000);
        d.activate(d.open_dialog());
        d.activate(source);  // the dialog loses the focus and posts the keep-on-top request
        EXPECT_EQ(top(), source);
        d.dispatch_pending();
        EXPECT_EQ(top(), d.open_dialog());
    });
    SHOWCCDIALOG(2, "Pictor - TALK.PRE", 0);
}

TEST_F(FloatingTest, StaysActiveWithoutBeingRaised) {
    desktop_.create_window("Pictor - TALK.PRE");
    const HWND other = desktop_.create_window("Calculator");
    desktop_.queue_action([&](SimDesktop& d) {
        d.advance(1000);
        d.activate(d.open_dialog());
        // While the dialog is active, a tick posts nothing and leaves the order alone.
        d.WinSetWindowPos(other, HWND_TOP, 0, 0, 0, 0, SWP_ZORDER);
        d.advance(1000);
        EXPECT_EQ(top(), other);
    });
    SHOWCCDIALOG(2, "Pictor - TALK.PRE", 0);
}

TEST_F(FloatingTest, SpreadsheetModeRewordsTheFirstStep) {
    for (std::uint32_t mode : {0u, 1u, 2u}) {
        std::string text;
        desktop_.queue_action([&](SimDesktop& d) { text = d.window(d.WinWindowFromID(d.open_dialog(), 103))->text; });
        SHOWCCDIALOG(mode, "none", 0);
        EXPECT_EQ(text, mode == 1 ? "1. Select the range or chart" : "1.  Select the slide you want") << mode;
    }
}

// ---- Other ends and failures ----

TEST_F(FloatingTest, ClosingIsDone) {
    const HWND source = desktop_.create_window("Pictor - TALK.PRE");
    test::write_file(metafile(), "OLD");
    desktop_.queue_action([](SimDesktop& d) {
        d.advance(1000);
        d.close_dialog();
    });
    EXPECT_EQ(SHOWCCDIALOG(2, "Pictor - TALK.PRE", 0), 0u);
    EXPECT_FALSE(read_file(metafile()));
    ASSERT_EQ(desktop_.received(source).size(), 1u);
    EXPECT_EQ(desktop_.received(source)[0].msg, WM_DDE_TERMINATE);
}

TEST_F(FloatingTest, ScriptRunningOutClosesTheDialog) {
    EXPECT_EQ(SHOWCCDIALOG(1, "nowhere", 0), 0u);
    EXPECT_EQ(SHOWCCDIALOG(3, "nowhere", 0), 0u);
}

TEST_F(FloatingTest, CopyBeforeTheSourceIsFoundStillReadsTheClipboard) {
    desktop_.put_clipboard_metafile(bytes_of("EARLY"));
    desktop_.queue_action([](SimDesktop& d) { d.click(1); });
    EXPECT_EQ(SHOWCCDIALOG(2, "Pictor - TALK.PRE", 0), 1u);
    EXPECT_EQ(read_file(metafile()), std::optional<std::string>("EARLY"));
}

TEST_F(FloatingTest, SourceMakesTheCopyWhenAsked) {
    const HWND source = desktop_.create_window("Tabula - BUDGET.TAB");
    desktop_.set_menu_item(source, 771, false);
    desktop_.put_clipboard_metafile(bytes_of("STALE"));
    desktop_.on_command(source, 771, SimClipboardContent{bytes_of("FRESH"), {}});
    desktop_.queue_action([](SimDesktop& d) {
        d.advance(1000);
        d.click(1);
    });
    EXPECT_EQ(SHOWCCDIALOG(1, "Tabula - BUDGET.TAB", 0), 1u);
    EXPECT_EQ(read_file(metafile()), std::optional<std::string>("FRESH"));
}

TEST_F(FloatingTest, ClipboardThatCannotBeOpenedWritesNoFile) {
    desktop_.create_window("Pictor - TALK.PRE");
    desktop_.put_clipboard_metafile(bytes_of("MF"));
    desktop_.set_clipboard_busy(true);
    desktop_.queue_action([](SimDesktop& d) { d.click(1); });
    EXPECT_EQ(SHOWCCDIALOG(2, "Pictor - TALK.PRE", 0), 1u);
    EXPECT_FALSE(read_file(metafile()));
}

TEST_F(FloatingTest, RichTextNameMustMatchExactly) {
    const HWND source = desktop_.create_window("Tabula");
    desktop_.set_menu_item(source, 771, false);
    desktop_.put_clipboard_metafile(bytes_of("MF"));
    desktop_.put_clipboard_format("rich text format");
    desktop_.put_clipboard_format("Rich Text Format ");
    desktop_.queue_action([](SimDesktop& d) { d.click(1); });
    EXPECT_EQ(SHOWCCDIALOG(1, "Tabula", 0), 1u);
    EXPECT_TRUE(read_file(metafile()));
}

TEST_F(FloatingTest, LibraryThatCannotLoadItselfShowsNothing) {
    desktop_.set_module_loadable(false);
    bool ran = false;
    desktop_.queue_action([&](SimDesktop&) { ran = true; });
    for (std::uint32_t mode : {0u, 1u, 2u, 3u}) EXPECT_EQ(SHOWCCDIALOG(mode, "x", 0), 0u);
    EXPECT_FALSE(ran);
}

TEST_F(FloatingTest, ModuleLostDuringTheDialogKeepsItOpen) {
    desktop_.create_window("Pictor - TALK.PRE");
    desktop_.put_clipboard_metafile(bytes_of("MF"));
    bool still_open = false;
    desktop_.queue_action([](SimDesktop& d) { d.set_module_loadable(false); });
    desktop_.queue_action([](SimDesktop& d) { d.click(1); });
    desktop_.queue_action([&](SimDesktop& d) {
        still_open = d.open_dialog() != 0;
        d.set_module_loadable(true);
        d.click(2);
    });
    EXPECT_EQ(SHOWCCDIALOG(2, "Pictor - TALK.PRE", 0), 0u);
    EXPECT_TRUE(still_open);
    EXPECT_FALSE(read_file(metafile()));
}

// The copy of the clipboard's picture made for a file that cannot be had
// is destroyed again: only the clipboard's own picture is left.
TEST_F(FloatingTest, CopyForNoFileIsDestroyed) {
    desktop_.create_window("Pictor - TALK.PRE");
    desktop_.put_clipboard_metafile(bytes_of("MF"));
    std::size_t during = 0;
    desktop_.queue_action([](SimDesktop& d) { d.set_module_loadable(false); });
    desktop_.queue_action([](SimDesktop& d) { d.click(1); });
    desktop_.queue_action([&](SimDesktop& d) {
        during = d.metafile_count();
        d.set_module_loadable(true);
        d.set_library_path("");  // the library's file is not known: no file to save to
        d.click(1);
    });
    EXPECT_EQ(SHOWCCDIALOG(2, "Pictor - TALK.PRE", 0), 0u);
    EXPECT_EQ(during, 1u);
    EXPECT_EQ(desktop_.metafile_count(), 1u);
}

TEST_F(FloatingTest, LongTitleIsCutTo255Characters) {
    const std::string long_title(300, 'T');
    desktop_.create_window(long_title.substr(0, 255));
    bool visible = false;
    desktop_.queue_action([&](SimDesktop& d) {
        d.advance(1000);
        visible = d.WinIsWindowVisible(d.open_dialog());
    });
    SHOWCCDIALOG(0, long_title.c_str(), 0);
    EXPECT_TRUE(visible);
    EXPECT_EQ(SHOWCCDIALOG(0, nullptr, 0), 0u);
}

TEST_F(FloatingTest, WithoutARequestBlockNothingHappens) {
    char failing[256];
    HMODULE module = 0;
    ASSERT_EQ(desktop_.DosLoadModule(failing, sizeof failing, "GATHRA", &module), NO_ERROR);
    desktop_.queue_action([](SimDesktop& d) {
        d.advance(1000);
        d.click(1);
    });
    desktop_.queue_action([](SimDesktop& d) { d.click(2); });
    EXPECT_EQ(desktop_.WinDlgBox(HWND_DESKTOP, HWND_DESKTOP, collect_dialog_procedure, module, 100, nullptr),
              DID_ERROR);
    EXPECT_TRUE(desktop_.file_events().empty());
}

}  // namespace
}  // namespace gathra
