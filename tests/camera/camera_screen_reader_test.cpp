// The camera window as a screen reader and the keyboard meet it: every
// control by its name, the picture area named and described, any list or
// slider named by its label, and nothing of the image library's view on
// the bus.
#include <gtest/gtest.h>

#include <QComboBox>
#include <QPushButton>
#include <QSlider>
#include <QStatusBar>
#include <QTemporaryDir>
#include <QToolBar>
#include <algorithm>
#include <cstdlib>
#include <opencv2/videoio.hpp>

#include "app/orlena_dlg.h"
#include "camera/camera_resource.h"
#include "tests/support/accessibility_tree.h"
#include "tests/support/modal.h"

using testing_support::Spoken;
using testing_support::SpokenFor;

namespace {

const std::string kVideo = std::string(ORLENA_TEST_DATA) + "/tree.avi";

}  // namespace

TEST(CameraScreenReader, HearsEveryControlByNameAndNothingForeign) {
  QTemporaryDir home;
  setenv("HOME", home.path().toLocal8Bit().constData(), 1);
  COrlenaDlg main;
  CameraDlg& camera = main.m_cameraDlg;
  camera.SetCameraOpener(
      [](cv::VideoCapture& capture, const CameraChoice&) { capture.open(kVideo, cv::CAP_FFMPEG); });
  testing_support::RunInDialog(main, [&] {
    testing_support::WhenModal(camera, [&] {
      EXPECT_TRUE(testing_support::WaitUntil([&] { return !camera.m_matFrame.empty(); }));
      struct Expected {
        int id;
        QAccessible::Role role;
        std::string name;
      };
      for (const Expected& e : {Expected{IDOK, QAccessible::Button, "Take a Picture"},
                                Expected{IDC_LIVE_SMOOTHING, QAccessible::Button, "Face Orlena"},
                                Expected{IDC_LIVE_SKIN_ONLY, QAccessible::CheckBox, "Skin only"},
                                Expected{IDC_RECORD, QAccessible::Button, "Record"},
                                Expected{IDCANCEL, QAccessible::Button, "Close"},
                                Expected{IDC_SHARE_CAMERA, QAccessible::CheckBox, "Share as a camera"},
                                Expected{IDC_VIDEO, QAccessible::Client, "Camera picture"}}) {
        const Spoken spoken = SpokenFor(camera.GetDlgItem(e.id)->m_hWnd);
        EXPECT_EQ(spoken.role, e.role) << e.name;
        EXPECT_EQ(spoken.name, e.name);
      }
      EXPECT_FALSE(SpokenFor(camera.GetDlgItem(IDC_VIDEO)->m_hWnd).description.empty());
      // Where Tab goes: camera_keyboard_test.cpp. The camera's picture
      // never takes the keyboard.
      EXPECT_EQ(camera.GetDlgItem(IDC_VIDEO)->m_hWnd->focusPolicy(), Qt::NoFocus);

      // Whatever lists and sliders the window has are named by their labels.
      QWidget* window = camera.m_hWnd;
      for (QWidget* control : window->findChildren<QWidget*>(QString(), Qt::FindDirectChildrenOnly)) {
        if (!qobject_cast<QComboBox*>(control) && !qobject_cast<QSlider*>(control)) continue;
        const Spoken spoken = SpokenFor(control);
        EXPECT_FALSE(spoken.label.empty()) << control->metaObject()->className();
        EXPECT_FALSE(control->accessibleName().isEmpty()) << spoken.label;
      }

      // The two windows, and nothing of the image library's views.
      std::vector<QObject*> windows = testing_support::WindowsOnTheBus();
      std::sort(windows.begin(), windows.end());
      std::vector<QObject*> ours = {main.m_hWnd, camera.m_hWnd};
      std::sort(ours.begin(), ours.end());
      EXPECT_EQ(windows, ours);
      for (QObject* object : testing_support::AccessibleDescendants(window)) {
        EXPECT_EQ(qobject_cast<QToolBar*>(object), nullptr);
        EXPECT_EQ(qobject_cast<QStatusBar*>(object), nullptr);
      }
      qobject_cast<QPushButton*>(camera.GetDlgItem(IDCANCEL)->m_hWnd)->click();
    });
    main.OnCamera();
  });
}
