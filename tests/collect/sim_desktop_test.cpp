/*
 * Checks the simulated desktop through the Presentation Manager style calls that the tests make on
 * it: window order, text and position, clipboard, metafiles, modules, timers and dialogs. Each
 * test builds its own SimDesktop, so windows, clock and clipboard start afresh. Steps within a
 * test build on each other, since later expectations rest on the state that earlier calls left.
 * Time moves when a test calls advance, and user actions are queued before the dialog that they
 * act on is opened.
 */
#include "collect/platform/sim_desktop.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <unistd.h>

#include "gathra_test_support.h"

namespace gathra {
namespace {

using namespace pm;

// Lists the windows in the order of the enumeration, topmost first; a handle of 0 marks its end.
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
  // A new window goes on top, so the order starts as c, b, a. This call changes only the order, as
  // SWP_ZORDER is the sole flag and the zeros for place and size are ignored.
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
  // Seven bytes hold six characters and the terminator, and the returned length leaves the
  // terminator out.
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
  // Without SWP_MOVE the zeros are not taken as a position. The rectangle below is in the window's
  // own coordinates, so it starts at 0,0 wherever the window stands.
  d.WinSetWindowPos(w, HWND_TOP, 0, 0, 30, 40, SWP_SIZE | SWP_HIDE);
  RECTL r{};
  ASSERT_TRUE(d.WinQueryWindowRect(w, &r));
  EXPECT_EQ((std::array{r.xLeft, r.yBottom, r.xRight, r.yTop}), (std::array<std::int32_t, 4>{0, 0, 30, 40}));
  EXPECT_FALSE(d.WinIsWindowVisible(w));
  ASSERT_TRUE(d.WinQueryWindowRect(HWND_DESKTOP, &r));
  EXPECT_EQ(r.xRight, 800);
  EXPECT_EQ(r.yTop, 600);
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
  // Passing 0 asks for the first format and passing a format asks for the one after it. They come
  // in the order they were put; the metafile has a predefined number instead of a registered name,
  // so it reads as "#5".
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
  // Opened again because a closed clipboard also answers 0, which would not show that it was
  // emptied.
  ASSERT_TRUE(d.WinOpenClipbrd());
  EXPECT_EQ(d.WinEnumClipbrdFmts(0), 0u);
  EXPECT_EQ(d.WinQueryClipbrdData(CF_METAFILE), 0u);
}

TEST(SimDesktop, SavingAMetafileConsumesItAndNeverOverwrites) {
  SimDesktop d;
  const std::filesystem::path file =
      std::filesystem::temp_directory_path() / ("gathra-sim-save-" + std::to_string(getpid()) + ".met");
  std::filesystem::remove(file);
  // The explicit length keeps the zero byte and the B after it, so the comparison below would
  // notice a save that stopped at the zero.
  d.put_clipboard_metafile(test::bytes_of(std::string("A\0B", 3)));
  ASSERT_TRUE(d.WinOpenClipbrd());
  const HMF copy = d.GpiCopyMetaFile(static_cast<HMF>(d.WinQueryClipbrdData(CF_METAFILE)));
  // Saving uses up a handle, so a second copy is needed to show that an existing file is refused
  // for its own sake. Both copies remain usable after the clipboard is closed.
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
  // The failed load left m as it was. The path has 23 characters, so 24 bytes are an exact fit
  // with the terminator; a buffer that is too small gives an error here, not a cut text.
  EXPECT_EQ(d.DosQueryModuleName(m, sizeof path, path), NO_ERROR);
  EXPECT_STREQ(path, "/opt/lib/libgathra.so.1");
  EXPECT_EQ(d.DosQueryModuleName(m, 10, path), ERROR_BAD_LENGTH);
  EXPECT_EQ(d.DosQueryModuleName(m + 1, sizeof path, path), ERROR_MOD_NOT_FOUND);
}

TEST(SimDesktop, TimerTicksComeInOrderAndOnePerTimerWaits) {
  SimDesktop d;
  const HWND w = d.create_window("W");
  EXPECT_EQ(d.WinStartTimer(w, 1, 1000), 1u);
  // Ticks fall due at 1000, 2000 and 3000, so 3500 gives three. After the stop the clock still
  // runs on, to 3500 + 5000 = 8500, but no tick is added.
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
  // Template 999 is unknown in a valid module; the next line has a known template but no module.
  EXPECT_EQ(d.WinDlgBox(HWND_DESKTOP, HWND_DESKTOP, procedure, d.library_module(), 999, nullptr), DID_ERROR);
  EXPECT_EQ(d.WinDlgBox(HWND_DESKTOP, HWND_DESKTOP, procedure, 0, 100, nullptr), DID_ERROR);
  // The default procedure ends a dialog with the command it is given.
  d.queue_action([](SimDesktop& s) { s.WinPostMsg(s.open_dialog(), WM_COMMAND, MPFROMSHORT(42), 0); });
  // WinDlgBox returns only once the dialog has ended, so the command had to be queued beforehand;
  // the action finds the dialog through open_dialog while it is up.
  EXPECT_EQ(d.WinDlgBox(HWND_DESKTOP, HWND_DESKTOP, procedure, d.library_module(), 100, nullptr), 42u);
  // With nothing scripted the user closes it: the cancel command.
  EXPECT_EQ(d.WinDlgBox(HWND_DESKTOP, HWND_DESKTOP, procedure, d.library_module(), 101, nullptr), DID_CANCEL);
  // Neither the failed calls nor the finished dialogs leave a window behind.
  EXPECT_EQ(d.open_dialog(), 0u);
  EXPECT_EQ(d.window_order().size(), 0u);
}

}  // namespace
}  // namespace gathra
