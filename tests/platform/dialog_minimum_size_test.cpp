// A resizable dialog built from a template cannot be made so small that a
// control is cut off, nor is it kept larger than its screen.
#include <QGuiApplication>
#include <QScreen>
#include <QWidget>
#include <algorithm>

#include "platform/dialog.h"
#include "tests/support/modal.h"

namespace {

using testing_support::RunInDialog;
using testing_support::WaitUntil;

// Buttons along the top with the last one at the right, a picture, and at
// the bottom an editable list whose template height is that of its dropped
// list (far below the dialog) and a slider.
DialogTemplate Template(int cx, int cy) {
  DialogTemplate t;
  t.caption = "Sizes";
  t.cx = cx;
  t.cy = cy;
  t.sizingFrame = true;
  t.controls = {
      {ControlKind::PushButton, 10, "Open", 12, 8, 50, 14},
      {ControlKind::PushButton, 11, "Exit", cx - 64, 8, 50, 14},
      {ControlKind::PictureFrame, 12, "", 12, 30, cx - 100, cy - 70},
      {ControlKind::ComboBox, 13, "", 100, cy - 50, 61, 90},
      {ControlKind::Trackbar, 14, "", cx - 120, cy - 35, 100, 15},
  };
  return t;
}

QList<QWidget*> Controls(QWidget* window) {
  return window->findChildren<QWidget*>(QString(), Qt::FindDirectChildrenOnly);
}

struct Case {
  const char* name;
  bool fitsX, fitsY;  // whether the controls fit on the screen
};

}  // namespace

TEST(DialogMinimumSize, EveryControlWholeAsFarAsTheScreenHolds) {
  const Case cases[] = {
      {"fits the screen", true, true},
      {"wider than the screen", false, true},
      {"taller than the screen", true, false},
  };
  const DialogBaseUnits units = DialogFontBaseUnits(DialogTemplate{}.fontPointSize);
  const QSize screen = QGuiApplication::primaryScreen()->availableGeometry().size();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // 300 x 200 dialog units fit on any screen; the others exceed it by 60.
    const int cx = c.fitsX ? 300 : screen.width() * 4 / units.x + 60;
    const int cy = c.fitsY ? 200 : screen.height() * 8 / units.y + 60;
    CDialogEx dialog(Template(cx, cy));
    const QSize designed(units.ToPixelsX(cx), units.ToPixelsY(cy));
    RunInDialog(dialog, [&] {
      QWidget* window = dialog.m_hWnd;
      const QSize smallest = testing_support::SmallestSize(window);
      const QSize frame = window->frameGeometry().size() - window->size();
      const QSize room = window->screen()->availableGeometry().size() - frame;
      ASSERT_FALSE(smallest.isEmpty());
      // Never larger than the dialog as designed, nor than the screen's room.
      EXPECT_LE(smallest.width(), std::min(designed.width(), room.width()));
      EXPECT_LE(smallest.height(), std::min(designed.height(), room.height()));

      const struct {
        const char* name;
        QSize request;
      } requests[] = {
          {"tiny", QSize(100, 100)},
          {"just below", smallest - QSize(1, 1)},
          {"narrower only", QSize(smallest.width() - 40, smallest.height() + 20)},
          {"at", smallest},
          {"above", smallest + QSize(37, 23)},
      };
      for (const auto& r : requests) {
        SCOPED_TRACE(r.name);
        window->resize(r.request);
        const QSize expected = r.request.expandedTo(smallest);
        ASSERT_TRUE(WaitUntil([&] { return window->size() == expected; }))
            << window->width() << "x" << window->height();
      }

      // At the smallest size every control lies whole inside the window,
      // with the template's left and top margins kept on the right and at
      // the bottom; on an axis where that cannot be, the window fills the
      // screen's room.
      window->resize(smallest);
      ASSERT_TRUE(WaitUntil([&] { return window->size() == smallest; }));
      int left = smallest.width(), top = smallest.height(), right = 0, bottom = 0;
      for (QWidget* control : Controls(window)) {
        const QRect g = control->geometry();
        left = std::min(left, g.left());
        top = std::min(top, g.top());
        right = std::max(right, g.left() + g.width());
        bottom = std::max(bottom, g.top() + g.height());
      }
      ASSERT_EQ(Controls(window).size(), 5u);
      if (c.fitsX) {
        EXPECT_LE(right + left, smallest.width());
      } else {
        EXPECT_GT(right, room.width());
        EXPECT_EQ(smallest.width(), room.width());
      }
      if (c.fitsY) {
        EXPECT_LE(bottom + top, smallest.height());
      } else {
        EXPECT_GT(bottom, room.height());
        EXPECT_EQ(smallest.height(), room.height());
      }
    });
  }
}
