// The camera window from the keyboard: Tab and Shift+Tab go through the
// controls in the order they stand, from the "Camera:" list at the left of
// the row, which has the keyboard at opening; Enter there still takes a
// picture.
#include <gtest/gtest.h>

#include <QApplication>
#include <QTest>
#include <vector>

#include "camera/camera_resource.h"
#include "tests/camera/camera_fixture.h"

namespace {

// The control that has the keyboard: an editable list's text field counts
// as the list.
QWidget* Focused(CameraDlg& camera) {
  QWidget* focus = QApplication::focusWidget();
  for (QWidget* w = focus; w; w = w->parentWidget())
    if (w->parentWidget() == camera.m_hWnd) return w;
  return focus;
}

}  // namespace

TEST_F(CameraTest, TabGoesThroughTheControlsAsTheyStandFromTheCameraList) {
  InCamera([&] {
    QWidget* window = camera().m_hWnd;
    window->activateWindow();
    ASSERT_TRUE(testing_support::WaitUntil([&] { return window->isActiveWindow(); }));
    std::vector<QWidget*> standing;
    for (int id : {IDC_CAMERA_LIST, IDOK, IDC_LIVE_SMOOTHING, IDC_LIVE_SKIN_ONLY, IDC_RECORD, IDCANCEL, IDC_LIVE_FILTER,
                   IDC_SHARE_CAMERA})
      standing.push_back(camera().GetDlgItem(id)->m_hWnd);
    EXPECT_EQ(Focused(camera()), standing[0]);

    std::vector<QWidget*> forward;
    for (size_t i = 0; i < standing.size(); ++i) {
      QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
      forward.push_back(Focused(camera()));
    }
    // Round the row and back to the list; the picture never takes the keyboard.
    std::vector<QWidget*> expected(standing.begin() + 1, standing.end());
    expected.push_back(standing[0]);
    EXPECT_EQ(forward, expected);

    std::vector<QWidget*> backward;
    for (size_t i = 0; i < standing.size(); ++i) {
      QTest::keyClick(QApplication::focusWidget(), Qt::Key_Backtab, Qt::ShiftModifier);
      backward.push_back(Focused(camera()));
    }
    // From the list back round the row to the list.
    EXPECT_EQ(backward, std::vector<QWidget*>(standing.rbegin(), standing.rend()));
  });
}

// "Take a Picture" is the default button: Enter on the list the window
// opens with presses it, as Enter always did there.
TEST_F(CameraTest, EnterAtOpeningTakesAPicture) {
  testing_support::RunInDialog(main, [&] {
    testing_support::WhenModal(camera(), [&] {
      QWidget* window = camera().m_hWnd;
      window->activateWindow();
      ASSERT_TRUE(testing_support::WaitUntil([&] { return window->isActiveWindow(); }));
      ASSERT_TRUE(testing_support::WaitUntil([&] { return !camera().m_matFrame.empty(); }));
      EXPECT_EQ(Focused(camera()), camera().GetDlgItem(IDC_CAMERA_LIST)->m_hWnd);
      QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
    });
    main.OnCamera();
  });
  EXPECT_EQ(camera().m_matPicture.size(), cv::Size(320, 240));
  EXPECT_EQ(main.State().Working().size(), cv::Size(320, 240));
}
