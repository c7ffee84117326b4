// Tab follows the controls as a reader meets them on screen.
#include <gtest/gtest.h>

#include "platform/dialog_template.h"

namespace {

ControlTemplate At(ControlKind kind, int x, int y, int cx, int cy) { return {kind, -1, "", x, y, cx, cy}; }

}  // namespace

TEST(ReadingOrder, RowsFromTopToBottomEachFromLeftToRight) {
  const ControlKind button = ControlKind::PushButton;
  struct Case {
    const char* what;
    std::vector<ControlTemplate> controls;
    std::vector<std::size_t> order;
  };
  const Case cases[] = {
      {"one row in any template order", {At(button, 80, 9, 50, 14), At(button, 595, 9, 50, 14), At(button, 25, 9, 50, 14)},
       {2, 0, 1}},
      {"a control a little lower still stands in the row",
       {At(button, 100, 12, 50, 14), At(ControlKind::Label, 20, 9, 40, 8), At(ControlKind::Trackbar, 60, 8, 30, 15)},
       {1, 2, 0}},
      {"a row below comes after the whole row above, however far left",
       {At(button, 300, 9, 50, 14), At(ControlKind::Trackbar, 10, 26, 100, 15), At(button, 200, 9, 50, 14)},
       {2, 0, 1}},
      // A list's height in a template is its dropped list's: the control
      // below it still starts a row of its own.
      {"a list is as high as its field",
       {At(ControlKind::ComboBox, 343, 9, 61, 90), At(ControlKind::Trackbar, 10, 26, 100, 15)},
       {0, 1}},
      {"a picture below the buttons comes last",
       {At(ControlKind::PictureFrame, 33, 55, 451, 376), At(button, 80, 9, 50, 14), At(button, 25, 9, 50, 14)},
       {2, 1, 0}},
      {"none", {}, {}},
  };
  for (const Case& c : cases) EXPECT_EQ(ReadingOrder(c.controls), c.order) << c.what;
}
