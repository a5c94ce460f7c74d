#include "collect/platform/common/button_labels.h"

#include <gtest/gtest.h>

namespace gathra {
namespace {

// Only a text right beside a radio button without text labels it.
TEST(ButtonLabels, TheLayoutsWordsLabelTheirButtons) {
    struct Case {
        std::uint16_t dialog, control, button;
    };
    constexpr Case cases[] = {
        {101, 115, 108}, {101, 116, 109}, {101, 117, 110},  // the three layouts
        {101, 102, 0},   {101, 169, 0},                     // texts with no button beside them
        {101, 108, 0},   {101, 111, 0},                     // a button, a picture
        {100, 103, 0},   {100, 1, 0},     {101, 999, 0},    // no radio buttons; no such control
    };
    for (const Case& c : cases)
        EXPECT_EQ(button_labelled_by(*find_dialog_template(c.dialog), c.control), c.button)
            << c.dialog << " " << c.control;
}

}  // namespace
}  // namespace gathra
