/*
 * Runs the handouts dialog on a simulated desktop and checks the layout number it returns, its
 * pictures, its radio buttons and how it floats. SHOWCCDIALOG returns only once the dialog has
 * ended, so each test first queues the user's steps as actions and then makes the call. The
 * actions run while the dialog is open, which is the time to look at its controls, and the last
 * one has to click OK (1) or Cancel (2). The choice passes through the library-wide layout_choice
 * flag.
 */
#include "collect/handouts_dialog.h"

#include <gtest/gtest.h>

#include <vector>

#include "gathra/gathra.h"
#include "gathra_test_support.h"

namespace gathra {
namespace {

using namespace pm;

constexpr char presentation_title[] = "Pictor - TALK.PRE";

struct HandoutsCase {
    const char* name;
    std::vector<std::uint32_t> clicks;  // radio buttons, then OK (1) or Cancel (2)
    std::uint32_t result;
};

void PrintTo(const HandoutsCase& c, std::ostream* os) { *os << '"' << c.name << '"'; }

// The last selection before OK decides. In ThirdThenFirst, 110 selects layout 3, 108 goes back to
// layout 1, and OK returns 1. Cancel returns 0 whatever was selected, and OK without a selection
// returns 1.
const HandoutsCase handouts_cases[] = {
    {"OkUntouched", {1}, 1},
    {"ThirdThenFirst", {110, 108, 1}, 1},
    {"Second", {109, 1}, 2},
    {"Third", {110, 1}, 3},
    {"CancelAfterSelecting", {110, 2}, 0},
    {"CancelUntouched", {2}, 0},
    {"SameTwice", {109, 109, 1}, 2},
    // A layout's words are its radio button's label.
    {"SecondByItsLabel", {116, 1}, 2},
    {"ThirdByItsLabelThenCancel", {117, 2}, 0},
    {"ThirdByItsLabel", {117, 1}, 3},
};

class HandoutsTest : public test::DesktopTest, public ::testing::WithParamInterface<HandoutsCase> {};

TEST_P(HandoutsTest, ReturnsTheLayout) {
    desktop_.create_window(presentation_title);
    // The dialog opens hidden and shows itself only after some time, so the clock moves on a
    // second before the first click.
    desktop_.queue_action([](SimDesktop& d) { d.advance(1000); });
    for (std::uint32_t id : GetParam().clicks) desktop_.queue_action([id](SimDesktop& d) { EXPECT_TRUE(d.click(id)); });
    EXPECT_EQ(SHOWCCDIALOG(3, presentation_title, 0), GetParam().result);
    EXPECT_EQ(desktop_.open_dialog(), 0u);
}

INSTANTIATE_TEST_SUITE_P(Cases, HandoutsTest, ::testing::ValuesIn(handouts_cases),
                         [](const auto& info) { return std::string(info.param.name); });

class HandoutsDialogTest : public test::DesktopTest {
protected:
    // Looks the control up in the dialog that is open now and dereferences the result unchecked,
    // so call it only from a queued action and with an id the dialog has.
    const SimWindow& control(std::uint32_t id) {
        return *desktop_.window(desktop_.WinWindowFromID(desktop_.open_dialog(), id));
    }
};

TEST_F(HandoutsDialogTest, PicturesShowTheirBitmapsAtTheirSizes) {
    struct Picture {
        std::uint32_t control, bitmap, width, height;
    };
    constexpr Picture pictures[] = {{111, 8500, 25, 30}, {112, 8501, 25, 30}, {113, 8502, 30, 25}};
    desktop_.queue_action([&](SimDesktop& d) {
        for (const Picture& p : pictures) {
            const SimWindow& c = control(p.control);
            // The template gives these controls SS_TEXT, so SS_BITMAP here shows that the open
            // dialog changed them. The mask drops the other style bits, such as WS_VISIBLE.
            EXPECT_EQ(c.style & SS_PRIMARYSTYLES, SS_BITMAP) << p.control;
            const LoadedBitmap* b = d.bitmap(c.bitmap);
            ASSERT_NE(b, nullptr) << p.control;
            EXPECT_EQ(b->resource_id, p.bitmap);
            EXPECT_EQ(b->image.width, p.width);
            EXPECT_EQ(b->image.height, p.height);
            EXPECT_EQ(b->image.bits_per_pixel, 4);
        }
        d.click(1);
    });
    EXPECT_EQ(SHOWCCDIALOG(3, presentation_title, 0), 1u);
}

TEST_F(HandoutsDialogTest, MissingBitmapLeavesItsPictureEmpty) {
    // Set before the call, because the dialog has its bitmaps by the time the first action runs.
    // One missing picture must neither affect its neighbours nor keep its layout from being
    // chosen: 109 still returns 2.
    desktop_.set_bitmap_missing(8501, true);
    desktop_.queue_action([&](SimDesktop& d) {
        EXPECT_EQ(control(112).bitmap, 0u);
        EXPECT_NE(control(111).bitmap, 0u);
        EXPECT_NE(control(113).bitmap, 0u);
        d.click(109);
        d.click(1);
    });
    EXPECT_EQ(SHOWCCDIALOG(3, presentation_title, 0), 2u);
}

TEST_F(HandoutsDialogTest, FirstLayoutStartsCheckedAndRadioButtonsExcludeEachOther) {
    desktop_.queue_action([&](SimDesktop& d) {
        EXPECT_EQ(control(108).check, 1);
        // The flag already holds 1 before any click, in step with the button that starts checked,
        // which is why OK alone returns 1.
        EXPECT_EQ(d.read_flag(LibraryFlag::layout_choice), 1u);
        d.click(110);
        EXPECT_EQ(control(108).check, 0);
        EXPECT_EQ(control(110).check, 1);
        EXPECT_EQ(d.read_flag(LibraryFlag::layout_choice), 3u);
        // The flag stands at 3 at this point, yet the call must return 0: Cancel overrides the
        // selection.
        d.click(2);
    });
    EXPECT_EQ(SHOWCCDIALOG(3, presentation_title, 0), 0u);
}

TEST_F(HandoutsDialogTest, FloatsLikeTheCollectDialog) {
    const HWND source = desktop_.create_window(presentation_title);
    desktop_.queue_action([&](SimDesktop& d) {
        const HWND dialog = d.open_dialog();
        EXPECT_FALSE(d.WinIsWindowVisible(dialog));
        d.advance(1000);
        EXPECT_TRUE(d.WinIsWindowVisible(dialog));
        const SimWindow& w = *d.window(dialog);
        EXPECT_EQ(w.cx, 526);
        EXPECT_EQ(w.cy, 272);
        // The dialog sits against the right edge of a desktop 1024 pixels wide, so its left edge
        // is at 1024 - 526 = 498.
        EXPECT_EQ(w.x, 1024 - 526);
        EXPECT_EQ(w.y, 20);
        // Activating the source window would leave it in front; within the next second of
        // simulated time the dialog must be back at the head of the window order.
        d.activate(source);
        d.advance(1000);
        EXPECT_EQ(d.window_order().front(), dialog);
        d.click(1);
    });
    EXPECT_EQ(SHOWCCDIALOG(3, presentation_title, 0), 1u);
    // The handouts dialog sends nothing to the source.
    EXPECT_TRUE(desktop_.received(source).empty());
}

TEST_F(HandoutsDialogTest, OtherNotificationsChangeNothing) {
    desktop_.queue_action([&](SimDesktop& d) {
        const HWND dialog = d.open_dialog();
        // The first parameter packs the control id in its low half and the notification code in
        // its high half. Were this message taken for a click on 110, OK would return 3 instead of
        // 1.
        d.WinSendMsg(dialog, WM_CONTROL, MPFROM2SHORT(110, 2), 0);           // not BN_CLICKED
        d.WinSendMsg(dialog, WM_CONTROL, MPFROM2SHORT(115, BN_CLICKED), 0);  // not a radio button
        d.click(1);
    });
    EXPECT_EQ(SHOWCCDIALOG(3, presentation_title, 0), 1u);
}

TEST_F(HandoutsDialogTest, WithoutARequestBlockNothingHappens) {
    char failing[256];
    HMODULE module = 0;
    ASSERT_EQ(desktop_.DosLoadModule(failing, sizeof failing, "GATHRA", &module), NO_ERROR);
    // Cleared first so that a dialog that did start would be noticed: it would set the flag to 1.
    desktop_.write_flag(LibraryFlag::layout_choice, 0);
    desktop_.queue_action([](SimDesktop& d) { d.click(1); });
    // Calls the dialog procedure directly with a null creation parameter, where SHOWCCDIALOG would
    // supply the request block. The dialog must then fail with DID_ERROR before it touches the
    // flag.
    EXPECT_EQ(desktop_.WinDlgBox(HWND_DESKTOP, HWND_DESKTOP, handouts_dialog_procedure, module, 101, nullptr),
              DID_ERROR);
    EXPECT_EQ(desktop_.read_flag(LibraryFlag::layout_choice), 0u);
}

}  // namespace
}  // namespace gathra
