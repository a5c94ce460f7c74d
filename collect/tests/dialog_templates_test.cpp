/*
 * Checks the dialog templates looked up by number: 100, the collect dialog, and 101, the handouts
 * dialog. The first test compares their frames, titles and positions, the second walks through the
 * whole table for ids and visibility, and the third reads single controls through a small lookup
 * by id. Only template data is read here; no dialog is opened.
 */
#include "collect/resources/dialog_templates.h"

#include <gtest/gtest.h>

#include <set>
#include <string>

namespace gathra {
namespace {

using namespace pm;

// Linear search that gives nullptr for an id the template lacks. The tests dereference the result
// at once, so pass only ids that the template must contain.
const ControlTemplate* control(const DialogTemplate& t, std::uint16_t id) {
    for (const ControlTemplate& c : t.controls)
        if (c.id == id) return &c;
    return nullptr;
}

TEST(DialogTemplates, BothDialogsExistWithTheirFrames) {
    const DialogTemplate* collect = find_dialog_template(100);
    const DialogTemplate* handouts = find_dialog_template(101);
    ASSERT_TRUE(collect && handouts);
    EXPECT_STREQ(collect->title, "Collect & Copy");
    EXPECT_STREQ(handouts->title, "Prepare Meeting Handouts");
    for (const DialogTemplate* t : {collect, handouts}) {
        EXPECT_EQ(t->frame_style, 0x14000080u);  // WS_CLIPSIBLINGS | WS_SAVEBITS | FS_DLGBORDER
        EXPECT_EQ(t->frame_creation_flags, 3u);
        EXPECT_STREQ(t->font, "8.Helv");
        EXPECT_EQ(t->focus_item, 0);
    }
    EXPECT_EQ((std::array{collect->x, collect->y, collect->cx, collect->cy}),
              (std::array<std::int16_t, 4>{12, 42, 196, 48}));
    // Position and size are in the template's own units, not pixels: the simulated desktop shows
    // this 263 by 136 frame as 526 by 272.
    EXPECT_EQ((std::array{handouts->x, handouts->y, handouts->cx, handouts->cy}),
              (std::array<std::int16_t, 4>{35, 3, 263, 136}));
    EXPECT_EQ(find_dialog_template(102), nullptr);
}

TEST(DialogTemplates, ControlIdsAreUniqueAndAllVisible) {
    for (const DialogTemplate& t : dialog_templates()) {
        std::set<std::uint16_t> ids;
        for (const ControlTemplate& c : t.controls) {
            // The second member of insert's result is false when the id was already in the set.
            // Ids need to be unique within one dialog only, hence a new set for each template.
            EXPECT_TRUE(ids.insert(c.id).second) << t.id << " repeats " << c.id;
            EXPECT_NE(c.style & WS_VISIBLE, 0u) << c.id;
        }
    }
    EXPECT_EQ(find_dialog_template(100)->controls.size(), 6u);
    EXPECT_EQ(find_dialog_template(101)->controls.size(), 18u);
}

TEST(DialogTemplates, ControlsTheDialogsWorkOn) {
    const DialogTemplate& collect = *find_dialog_template(100);
    EXPECT_STREQ(control(collect, 1)->text, "Copy to Scrivo");
    EXPECT_STREQ(control(collect, 2)->text, "Done");
    EXPECT_STREQ(control(collect, 103)->text, "1.  Select the slide you want");
    const DialogTemplate& handouts = *find_dialog_template(101);
    for (std::uint16_t radio : {108, 109, 110}) {
        EXPECT_EQ(control(handouts, radio)->style, BS_AUTORADIOBUTTON | WS_TABSTOP | WS_VISIBLE);
        EXPECT_EQ(control(handouts, radio)->window_class, WindowClass::button);
    }
    // The pictures start with the text style and no group or tab stop.
    for (std::uint16_t picture : {111, 112, 113}) {
        EXPECT_EQ(control(handouts, picture)->style, SS_TEXT | WS_VISIBLE);
        EXPECT_STREQ(control(handouts, picture)->text, "");
    }
    EXPECT_STREQ(control(handouts, 169)->text, "4. Select a layout for your handouts below and then select OK");
}

}  // namespace
}  // namespace gathra
