// The main window as a user meets it: template, layout, keys, tooltips.
#include <algorithm>

#include <QComboBox>
#include <QLabel>
#include <QPushButton>
#include <QScreen>
#include <QSlider>
#include <QTest>
#include <QWidget>
#include <QGraphicsView>
#include <QScrollBar>

#include "app/main_dialog_template.h"
#include "app/resource.h"
#include "effect_table/effect_table.h"
#include "platform/image_view.h"
#include "platform/tooltip.h"
#include "tests/app/main_window_fixture.h"

using testing_support::AcceptNextMessageBox;
using testing_support::Pump;

namespace {

// Gives null for an id the dialog does not have, so callers can assert on the result before using
// it.
QWidget* Control(CDialogEx& dlg, int id) {
  CWnd* item = dlg.GetDlgItem(id);
  return item ? item->m_hWnd : nullptr;
}

}  // namespace

TEST_F(MainWindowTest, OpensMaximisedWithItsColourAndEveryControl) {
  Run([&] {
    QWidget* window = dlg.m_hWnd;
    EXPECT_EQ(window->windowTitle().toStdString(), "Corvish Orlena");
    EXPECT_TRUE(window->isMaximized());
    EXPECT_EQ(window->palette().color(QPalette::Window), QColor(159, 121, 238));

    // Every control of the template, with its caption.
    for (const ControlTemplate& item : MainDialogTemplate().controls) {
      QWidget* w = nullptr;
      if (item.id != -1) {
        w = Control(dlg, item.id);
      } else {
        for (auto* label : window->findChildren<QLabel*>()) {
          if (label->text().toStdString() == item.text) w = label;
        }
      }
      ASSERT_NE(w, nullptr) << item.text;
      if (auto* button = qobject_cast<QPushButton*>(w)) {
        EXPECT_EQ(button->text().toStdString(), item.text);
        EXPECT_EQ(button->isDefault(), item.id == IDOK) << item.text;
      }
    }

    auto* combo = qobject_cast<QComboBox*>(Control(dlg, IDC_FILTER));
    ASSERT_NE(combo, nullptr);
    // "None", then the table's filters in its order (whose names and order
    // the filter tests pin).
    const auto& filters = fx::FilterListEffects();
    ASSERT_EQ(combo->count(), static_cast<int>(filters.size()) + 1);
    EXPECT_EQ(combo->itemText(0).toStdString(), "None");
    for (size_t i = 0; i < filters.size(); ++i)
      EXPECT_EQ(combo->itemText(static_cast<int>(i) + 1).toStdString(), filters[i]->listItem);
    EXPECT_EQ(combo->currentIndex(), 0);

    auto* slider = qobject_cast<QSlider*>(Control(dlg, IDC_BRUSH_SIZE));
    ASSERT_NE(slider, nullptr);
    EXPECT_EQ(slider->minimum(), 1);
    EXPECT_EQ(slider->maximum(), 8);
    EXPECT_EQ(slider->value(), 1);
  });
}

// However small it is dragged, the window keeps every control whole, or on
// an axis where they cannot all fit (the offscreen screen is 800 x 600) it
// fills the screen's room; where they fit, the picture covers none of them.
TEST_F(MainWindowTest, CannotBeMadeSoSmallThatAControlIsCutOff) {
  Run([&] {
    QWidget* window = dlg.m_hWnd;
    // The window opens maximised, so it has to return to its normal state before a resize can set
    // its size.
    window->showNormal();
    const QSize smallest = testing_support::SmallestSize(window);
    ASSERT_FALSE(smallest.isEmpty());
    // This asks for less than the minimum, so the window should stop at `smallest`; the wait
    // allows for a size that arrives later through the event loop.
    window->resize(100, 100);
    ASSERT_TRUE(testing_support::WaitUntil([&] { return window->size() == smallest; }));
    // size() leaves out the window's border and title bar, so they are taken off the screen's area
    // to get the largest client size. A frame 10 pixels wide on an 800 pixel screen would leave
    // 790.
    const QSize frame = window->frameGeometry().size() - window->size();
    const QSize room = window->screen()->availableGeometry().size() - frame;
    const QRect client = window->rect();
    // Direct children only, because their geometry is in the window's coordinates; that of a
    // deeper widget is relative to its own parent.
    const auto controls = window->findChildren<QWidget*>(QString(), Qt::FindDirectChildrenOnly);
    bool fitsX = true, fitsY = true;
    for (QWidget* control : controls) {
      const QRect g = control->geometry();
      // QRect's right() is left + width - 1, the last pixel inside, so a control that ends flush
      // with the window still fits.
      fitsX = fitsX && g.left() >= 0 && g.right() <= client.right();
      fitsY = fitsY && g.top() >= 0 && g.bottom() <= client.bottom();
    }
    if (!fitsX) {
      EXPECT_EQ(smallest.width(), room.width());
    }
    if (!fitsY) {
      EXPECT_EQ(smallest.height(), room.height());
    }
    QWidget* picture = Control(dlg, IDC_PICTURE);
    for (QWidget* control : controls) {
      // Overlap counts only when both axes fit, and the picture is skipped because it would
      // intersect itself.
      if (fitsX && fitsY && control != picture) {
        EXPECT_FALSE(control->geometry().intersects(picture->geometry())) << control->metaObject()->className();
      }
    }
  });
}

// The middle 80 % with margins of 10 %, as long as the top margin clears
// the controls; on a lower window (a laptop's screen, the smallest size)
// the area starts below them, as far as they stand below the window's top,
// and keeps its sides and its bottom margin.
TEST_F(MainWindowTest, PictureAreaIsTheMiddleEightyPercentBelowTheControlsAfterEveryResize) {
  Run([&] {
    QWidget* window = dlg.m_hWnd;
    int controlsTop = window->height(), controlsBottom = 0;
    for (QWidget* control : window->findChildren<QWidget*>(QString(), Qt::FindDirectChildrenOnly)) {
      if (control->isWindow() || control == dlg.m_picture.m_hWnd) continue;
      controlsTop = std::min(controlsTop, control->geometry().top());
      controlsBottom = std::max(controlsBottom, control->geometry().bottom() + 1);
    }
    const int lowestTop = controlsBottom + controlsTop;
    // Tall enough for the margin, a laptop's maximised window, larger and
    // smaller again, and the smallest the window can be.
    const QSize smallest = testing_support::SmallestSize(window);
    const QSize sizes[] = {QSize(1250, 10 * lowestTop + 5), QSize(1366, 745), smallest + QSize(205, 107),
                           smallest + QSize(77, 33), smallest};
    bool sawTall = false, sawLow = false;
    for (QSize size : sizes) {
      window->showNormal();
      window->resize(size);
      ASSERT_TRUE(testing_support::WaitUntil([&] { return window->size() == size; }));
      const double W = window->width(), H = window->height();
      const CRect middle(int(0.1 * W), int(0.1 * H), int(0.1 * W) + int(0.8 * W), int(0.1 * H) + int(0.8 * H));
      const bool tall = middle.top >= lowestTop;
      (tall ? sawTall : sawLow) = true;
      EXPECT_EQ(dlg.m_rcPicture, CRect(middle.left, tall ? middle.top : lowestTop, middle.right, middle.bottom))
          << W << "x" << H;
      // The image view covers the picture control exactly.
      QWidget* view = dlg.View().Widget();
      ASSERT_NE(view, nullptr);
      EXPECT_EQ(view->size(), dlg.m_picture.m_hWnd->size());
    }
    EXPECT_TRUE(sawTall && sawLow);
  });
}

TEST_F(MainWindowTest, EnterSmoothsAndKeepsTheWindowOpen) {
  // The "-" differs from an empty message, so a box that never appeared can be told from one
  // without text.
  std::string text = "-";
  bool stillOpen = false;
  Run([&] {
    // Armed before the key press, because the message box is modal and would otherwise wait for an
    // answer.
    AcceptNextMessageBox(&text);
    QTest::keyClick(dlg.m_hWnd, Qt::Key_Return);
    // m_hWnd is tested first, so a window that Enter had closed gives false instead of a null
    // dereference.
    stillOpen = dlg.m_hWnd && dlg.m_hWnd->isVisible();
  });
  EXPECT_EQ(text, "Please Open an image file!");
  EXPECT_TRUE(stillOpen);

  // With a photo, Enter smooths it.
  cv::Mat before;
  Run([&] {
    dlg.SetState(ImageState::Opened(Pattern(64, 48), ""));
    // A clone, because a plain cv::Mat copy shares its pixels and would change along with an
    // effect that works in place.
    before = dlg.State().Working().clone();
    QTest::keyClick(dlg.m_hWnd, Qt::Key_Return);
    // NORM_INF is the largest difference in any channel, so a single changed value is enough to
    // pass.
    EXPECT_GT(cv::norm(before, dlg.State().Working(), cv::NORM_INF), 0);
  });
}

TEST_F(MainWindowTest, EscapeExitAndTheCloseBoxEndTheDialog) {
  // The lambdas read dlg.m_hWnd when they are called, not when the array is built; at that point
  // no dialog is running yet.
  const std::function<void()> closers[] = {
      [&] { QTest::keyClick(dlg.m_hWnd, Qt::Key_Escape); },
      [&] { qobject_cast<QPushButton*>(Control(dlg, IDCANCEL))->click(); },
      [&] { dlg.m_hWnd->close(); },
  };
  for (const auto& close : closers) {
    // The closer is handed over before DoModal, which blocks until the dialog ends. The same dlg
    // is run once per closer, and each way out has to return IDCANCEL.
    testing_support::WhenModal(dlg, close);
    EXPECT_EQ(dlg.DoModal(), IDCANCEL);
  }
}

TEST_F(MainWindowTest, ButtonsShowTheirTooltipOnlyForMouseMoves) {
  struct Tip {
    int id;
    const char* text;
  };
  const Tip tips[] = {
      {IDC_OPEN, "Open a picture to edit."},
      {IDOK, "Remove scars, acne, and make your face more smooth."},
      {IDC_FACE_SWAP, "Open a photo which has a face to swap face in your opened photo."},
      {IDC_MOSAIC, "Hold the left button of the mouse and move to add the mosaic."},
      {IDC_CAMERA, "It is used to take pictures and record videos, and videos can add special effects."},
      {IDC_SAVE, "Save the image. It will not change the size of the original image."},
      {IDCANCEL, "Exit the application."},
      {IDC_OIL_PAINT, "Select the size of the brush. Click here. Turn the photo into oil painting. "},
      {IDC_ROTATE_RIGHT, "Turn the photo a quarter turn to the right (Ctrl+R)."},
      {IDC_CROP, "Draw a frame over the photo; Enter crops the photo to it, Escape leaves."},
  };
  Run([&] {
    EXPECT_EQ(dlg.m_toolTip.DelayTime(), 200u);
    EXPECT_EQ(dlg.m_toolTip.TextColor(), RGB(0, 0, 255));
    EXPECT_EQ(dlg.m_toolTip.BackColor(), RGB(255, 255, 255));
    for (const Tip& tip : tips) {
      QWidget* button = Control(dlg, tip.id);
      EXPECT_EQ(dlg.m_toolTip.ToolText(button), tip.text);
      // The headless screen is 800 pixels wide; a pointer cannot reach a
      // button beyond it.
      if (!dlg.m_hWnd->rect().contains(button->geometry())) continue;
      testing_support::SendMouse(button, QEvent::MouseMove, QPoint(5, 5));
      EXPECT_EQ(dlg.m_toolTip.ShownText(), "") << "shown before the delay";
      EXPECT_TRUE(testing_support::WaitUntil([&] { return dlg.m_toolTip.ShownText() == tip.text; }));
      testing_support::SendMouse(dlg.m_hWnd, QEvent::MouseMove, QPoint(2, 2));  // bare background
      EXPECT_EQ(dlg.m_toolTip.ShownText(), "");
    }
  });
}
