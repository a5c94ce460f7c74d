#include "collect/platform/sim/sim_desktop.h"

#include <gtest/gtest.h>

#include <unistd.h>
#include <filesystem>
#include <fstream>
#include <string>

#include "gathra_test_support.h"

namespace gathra {
namespace {

using namespace pm;

std::vector<HWND> enumerate(SimDesktop& d) {
    std::vector<HWND> out;
    const HENUM e = d.WinBeginEnumWindows(HWND_DESKTOP);
    for (HWND w = d.WinGetNextWindow(e); w != 0; w = d.WinGetNextWindow(e)) out.push_back(w);
    d.WinEndEnumWindows(e);
    return out;
}

TEST(SimDesktop, EnumerationRunsFromTheTopOfTheWindowOrder) {
    SimDesktop d;
    const HWND a = d.create_window("A");
    const HWND b = d.create_window("B");
    const HWND c = d.create_window("C");
    EXPECT_EQ(enumerate(d), (std::vector<HWND>{c, b, a}));
    d.WinSetWindowPos(c, HWND_BOTTOM, 0, 0, 0, 0, SWP_ZORDER);
    EXPECT_EQ(enumerate(d), (std::vector<HWND>{b, a, c}));
    d.WinSetWindowPos(c, b, 0, 0, 0, 0, SWP_ZORDER);  // just below b
    EXPECT_EQ(enumerate(d), (std::vector<HWND>{b, c, a}));
    d.activate(a);
    EXPECT_EQ(enumerate(d), (std::vector<HWND>{a, b, c}));
    EXPECT_EQ(d.WinQueryActiveWindow(HWND_DESKTOP), a);
}

TEST(SimDesktop, WindowTextIsCutToTheBuffer) {
    SimDesktop d;
    const HWND w = d.create_window("Pictor - TALK.PRE");
    char buffer[7];
    EXPECT_EQ(d.WinQueryWindowText(w, sizeof buffer, buffer), 6);
    EXPECT_STREQ(buffer, "Pictor");
    EXPECT_EQ(d.WinQueryWindowText(0x7777, sizeof buffer, buffer), 0);
    EXPECT_STREQ(buffer, "");
}

TEST(SimDesktop, PositionAndVisibilityFollowTheFlags) {
    SimDesktop d(800, 600);
    const HWND w = d.create_window("W");
    d.WinSetWindowPos(w, HWND_TOP, 10, 20, 30, 40, SWP_MOVE);  // size not asked for: unchanged
    EXPECT_EQ(d.window(w)->x, 10);
    EXPECT_EQ(d.window(w)->cx, 400);
    d.WinSetWindowPos(w, HWND_TOP, 0, 0, 30, 40, SWP_SIZE | SWP_HIDE);
    RECTL r{};
    ASSERT_TRUE(d.WinQueryWindowRect(w, &r));
    EXPECT_EQ((std::array{r.xLeft, r.yBottom, r.xRight, r.yTop}), (std::array<std::int32_t, 4>{0, 0, 30, 40}));
    EXPECT_FALSE(d.WinIsWindowVisible(w));
    ASSERT_TRUE(d.WinQueryWindowRect(HWND_DESKTOP, &r));
    EXPECT_EQ(r.xRight, 800);
    EXPECT_EQ(r.yTop, 600);
}

// Reading the style word and writing it back, as a dialog does to turn a
// control into a picture, keeps a hidden window hidden.
TEST(SimDesktop, StyleWordCarriesTheWindowsOwnVisibility) {
    SimDesktop d;
    const HWND w = d.create_window("W");
    ASSERT_TRUE(d.WinSetWindowULong(w, QWL_STYLE, WS_VISIBLE | SS_TEXT));
    d.WinSetWindowPos(w, HWND_TOP, 0, 0, 0, 0, SWP_HIDE);
    EXPECT_EQ(d.WinQueryWindowULong(w, QWL_STYLE), 0x00000001u);
    d.WinSetWindowULong(w, QWL_STYLE, d.WinQueryWindowULong(w, QWL_STYLE) | SS_BITMAP);
    EXPECT_FALSE(d.WinIsWindowVisible(w));
    d.WinSetWindowPos(w, HWND_TOP, 0, 0, 0, 0, SWP_SHOW);
    EXPECT_EQ(d.WinQueryWindowULong(w, QWL_STYLE), 0x80000005u);
}

TEST(SimDesktop, ClipboardFormatsAndTheirNames) {
    SimDesktop d;
    d.put_clipboard_format("Rich Text Format");
    d.put_clipboard_metafile(test::bytes_of("MF"));
    d.put_clipboard_format("Link");
    EXPECT_EQ(d.WinEnumClipbrdFmts(0), 0u);  // closed
    ASSERT_TRUE(d.WinOpenClipbrd());
    EXPECT_FALSE(d.WinOpenClipbrd());
    std::vector<std::string> names;
    for (ATOM f = d.WinEnumClipbrdFmts(0); f != 0; f = d.WinEnumClipbrdFmts(f)) {
        char name[256];
        d.WinQueryAtomName(d.WinQuerySystemAtomTable(), f, name, sizeof name);
        names.push_back(name);
    }
    EXPECT_EQ(names, (std::vector<std::string>{"Rich Text Format", "#5", "Link"}));
    EXPECT_NE(d.WinQueryClipbrdData(CF_METAFILE), 0u);
    EXPECT_EQ(d.WinQueryClipbrdData(CF_TEXT), 0u);
    d.WinCloseClipbrd();
    EXPECT_EQ(d.WinQueryClipbrdData(CF_METAFILE), 0u);  // closed again
    d.clear_clipboard();
    ASSERT_TRUE(d.WinOpenClipbrd());
    EXPECT_EQ(d.WinEnumClipbrdFmts(0), 0u);
    EXPECT_EQ(d.WinQueryClipbrdData(CF_METAFILE), 0u);
}

TEST(SimDesktop, SavingAMetafileConsumesItAndNeverOverwrites) {
    SimDesktop d;
    const std::filesystem::path file =
        std::filesystem::temp_directory_path() / ("gathra-sim-save-" + std::to_string(getpid()) + ".met");
    std::filesystem::remove(file);
    d.put_clipboard_metafile(test::bytes_of(std::string("A\0B", 3)));
    ASSERT_TRUE(d.WinOpenClipbrd());
    const HMF copy = d.GpiCopyMetaFile(static_cast<HMF>(d.WinQueryClipbrdData(CF_METAFILE)));
    const HMF second = d.GpiCopyMetaFile(static_cast<HMF>(d.WinQueryClipbrdData(CF_METAFILE)));
    d.WinCloseClipbrd();
    EXPECT_TRUE(d.GpiSaveMetaFile(copy, file.c_str()));
    EXPECT_EQ(test::read_file(file), std::optional<std::string>(std::string("A\0B", 3)));
    EXPECT_FALSE(d.GpiSaveMetaFile(copy, file.c_str()));    // consumed
    EXPECT_FALSE(d.GpiSaveMetaFile(second, file.c_str()));  // the file exists
    EXPECT_EQ(d.DosDelete(file.c_str()), NO_ERROR);
    EXPECT_EQ(d.DosDelete(file.c_str()), ERROR_FILE_NOT_FOUND);
}

TEST(SimDesktop, ModuleIsFoundByItsNameOnly) {
    SimDesktop d;
    d.set_library_path("/opt/lib/libgathra.so.1");
    char failing[8] = "x";
    HMODULE m = 0;
    EXPECT_EQ(d.DosLoadModule(failing, sizeof failing, "GATHRA", &m), NO_ERROR);
    EXPECT_EQ(m, d.library_module());
    EXPECT_EQ(d.DosLoadModule(failing, sizeof failing, "KALVENXYZ", &m), ERROR_MOD_NOT_FOUND);
    EXPECT_STREQ(failing, "KALVENX");  // cut to the buffer
    char path[24];
    EXPECT_EQ(d.DosQueryModuleName(m, sizeof path, path), NO_ERROR);
    EXPECT_STREQ(path, "/opt/lib/libgathra.so.1");
    EXPECT_EQ(d.DosQueryModuleName(m, 10, path), ERROR_BAD_LENGTH);
    EXPECT_EQ(d.DosQueryModuleName(m + 1, sizeof path, path), ERROR_MOD_NOT_FOUND);
}

TEST(SimDesktop, ModuleWithoutAKnownPathHasNoName) {
    SimDesktop d;
    d.set_library_path("");
    char path[24];
    EXPECT_EQ(d.DosQueryModuleName(d.library_module(), sizeof path, path), ERROR_MOD_NOT_FOUND);
}

TEST(SimDesktop, TimerTicksComeInOrderAndOnePerTimerWaits) {
    SimDesktop d;
    const HWND w = d.create_window("W");
    EXPECT_EQ(d.WinStartTimer(w, 1, 1000), 1u);
    d.advance(3500);
    // Application windows record the ticks they get as posted messages.
    ASSERT_EQ(d.received(w).size(), 3u);
    EXPECT_EQ(d.received(w)[2].msg, WM_TIMER);
    EXPECT_TRUE(d.WinStopTimer(w, 1));
    EXPECT_FALSE(d.WinStopTimer(w, 1));
    d.advance(5000);
    EXPECT_EQ(d.received(w).size(), 3u);
    EXPECT_EQ(d.now(), 8500u);
}

TEST(SimDesktop, UnknownTemplateOrModuleGivesDidError) {
    SimDesktop d;
    const auto procedure = [](Platform& pm, HWND h, std::uint32_t msg, MPARAM mp1, MPARAM mp2) -> MRESULT {
        return pm.WinDefDlgProc(h, msg, mp1, mp2);
    };
    EXPECT_EQ(d.WinDlgBox(HWND_DESKTOP, HWND_DESKTOP, procedure, d.library_module(), 999, nullptr), DID_ERROR);
    EXPECT_EQ(d.WinDlgBox(HWND_DESKTOP, HWND_DESKTOP, procedure, 0, 100, nullptr), DID_ERROR);
    // The default procedure ends a dialog with the command it is given.
    d.queue_action([](SimDesktop& s) { s.WinPostMsg(s.open_dialog(), WM_COMMAND, MPFROMSHORT(42), 0); });
    EXPECT_EQ(d.WinDlgBox(HWND_DESKTOP, HWND_DESKTOP, procedure, d.library_module(), 100, nullptr), 42u);
    // With nothing scripted the user closes it: the cancel command.
    EXPECT_EQ(d.WinDlgBox(HWND_DESKTOP, HWND_DESKTOP, procedure, d.library_module(), 101, nullptr), DID_CANCEL);
    EXPECT_EQ(d.open_dialog(), 0u);
    EXPECT_EQ(d.window_order().size(), 0u);
}

// Ids whose low 16 bits name a template of the library still name none.
TEST(SimDesktop, DialogIdAboveSixteenBitsFindsNoTemplate) {
    constexpr std::uint32_t ids[] = {0x10064, 0x10065, 0xFFFF0064};
    SimDesktop d;
    const auto procedure = [](Platform& pm, HWND h, std::uint32_t msg, MPARAM mp1, MPARAM mp2) -> MRESULT {
        return pm.WinDefDlgProc(h, msg, mp1, mp2);
    };
    for (const std::uint32_t id : ids) {
        SCOPED_TRACE(testing::Message() << "dialog id 0x" << std::hex << id);
        EXPECT_EQ(d.WinDlgBox(HWND_DESKTOP, HWND_DESKTOP, procedure, d.library_module(), id, nullptr), DID_ERROR);
    }
}

// An enumeration begun while the dialog is open no longer gives the dialog
// or its controls once the dialog has ended.
TEST(SimDesktop, EnumerationSkipsWindowsDestroyedSinceItBegan) {
    SimDesktop d;
    const HWND a = d.create_window("A");
    const HWND b = d.create_window("B");
    const auto procedure = [](Platform& pm, HWND h, std::uint32_t msg, MPARAM mp1, MPARAM mp2) -> MRESULT {
        return pm.WinDefDlgProc(h, msg, mp1, mp2);
    };
    HENUM desktop = 0;
    HENUM controls = 0;
    HWND dialog = 0;
    std::size_t control_count = 0;
    d.queue_action([&](SimDesktop& s) {
        dialog = s.open_dialog();
        control_count = s.window(dialog)->children.size();
        desktop = s.WinBeginEnumWindows(HWND_DESKTOP);
        controls = s.WinBeginEnumWindows(dialog);
        s.WinPostMsg(dialog, WM_COMMAND, MPFROMSHORT(DID_OK), 0);
    });
    ASSERT_EQ(d.WinDlgBox(HWND_DESKTOP, HWND_DESKTOP, procedure, d.library_module(), 100, nullptr), DID_OK);
    ASSERT_NE(dialog, 0u);
    ASSERT_GT(control_count, 0u);
    EXPECT_EQ(d.window(dialog), nullptr);
    std::vector<HWND> rest;
    for (HWND w = d.WinGetNextWindow(desktop); w != 0; w = d.WinGetNextWindow(desktop)) rest.push_back(w);
    EXPECT_EQ(rest, (std::vector<HWND>{b, a}));
    EXPECT_EQ(d.WinGetNextWindow(controls), 0u);
    EXPECT_TRUE(d.WinEndEnumWindows(desktop));
    EXPECT_TRUE(d.WinEndEnumWindows(controls));
}

}  // namespace
}  // namespace gathra
