#pragma once
// The camera window opened from the main window, with video files standing
// in for cameras and a list of the test's own for the system's cameras.
#include <gtest/gtest.h>

#include <QComboBox>
#include <QPushButton>
#include <QTemporaryDir>
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>
#include <opencv2/videoio.hpp>

#include "app/orlena_dlg.h"
#include "camera/camera_devices.h"
#include "camera/camera_resource.h"
#include "platform/desktop.h"
#include "tests/support/modal.h"

inline const std::string kVideo = std::string(ORLENA_TEST_DATA) + "/tree.avi";

// A camera that shows one still picture, long enough for any test (the
// window reads one picture a tick): `picture` written 600 times as a
// Motion-JPEG file at `path`, which is returned.
inline std::string WriteStillVideo(const std::string& path, const cv::Mat& picture) {
  cv::VideoWriter writer(path, cv::VideoWriter::fourcc('M', 'J', 'P', 'G'), 20.0, picture.size(), true);
  for (int i = 0; i < 600; ++i) writer.write(picture);
  return path;
}

// Every camera, device or not, is a video file here.
inline void OpenAsVideoFile(cv::VideoCapture& capture, const CameraChoice& camera) {
  capture.open(camera.source, cv::CAP_FFMPEG);
}

// The system's cameras as a test says they are; `changed` stands for
// udev's news of a camera plugged in or out.
class ListedNodes : public VideoNodeSource {
 public:
  std::vector<VideoNode> nodes;
  bool changed = false;
  std::vector<VideoNode> Nodes() override { return nodes; }
  bool Changed() override { return std::exchange(changed, false); }
};

class CameraTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // Documents and the Trash go to a scratch home; no file manager starts.
    setenv("HOME", home.path().toLocal8Bit().constData(), 1);
    setenv("XDG_CONFIG_HOME", (home.path() + "/.config").toLocal8Bit().constData(), 1);
    dataHome = qgetenv("XDG_DATA_HOME");
    setenv("XDG_DATA_HOME", (home.path() + "/.local/share").toLocal8Bit().constData(), 1);
    SetFolderOpener([this](const std::string& folder) {
      openedFolders.push_back(folder);
      return fileManagerStarts;
    });
    camera().SetCameraSources({kVideo});
    auto nodes = std::make_unique<ListedNodes>();
    systemNodes = nodes.get();
    camera().SetVideoNodes(std::move(nodes));
    camera().SetCameraOpener(OpenAsVideoFile);
  }
  void TearDown() override {
    SetFolderOpener(nullptr);
    if (!dataHome.isNull()) qputenv("XDG_DATA_HOME", dataHome);
  }

  CameraDlg& camera() { return main.m_cameraDlg; }
  std::string Trash() const { return home.path().toStdString() + "/.local/share/Trash"; }
  QPushButton* Button(int id) { return qobject_cast<QPushButton*>(camera().GetDlgItem(id)->m_hWnd); }
  cv::Size AreaSize() {
    CRect r;
    camera().m_videoArea.GetClientRect(&r);
    return cv::Size(r.Width(), r.Height());
  }
  // An item of one of the camera window's lists chosen as the user picks
  // it: the list's activation, which sends the choice.
  void ChooseItem(int list, int item) {
    auto* box = qobject_cast<QComboBox*>(camera().GetDlgItem(list)->m_hWnd);
    box->setCurrentIndex(item);
    emit box->activated(item);
  }
  // "Record" pressed, until the recording holds a frame, however slow the
  // machine; "Stop" is the caller's.
  void RecordAFrame() {
    Button(IDC_RECORD)->click();
    EXPECT_TRUE(testing_support::WaitUntil([&] { return camera().FramesWritten() > 0; }, 30000))
        << "no frame was recorded";
  }
  // Runs `body` in the camera window, opened from the main window's button.
  void InCamera(const std::function<void()>& body, bool takePicture = false) {
    testing_support::RunInDialog(main, [&] {
      testing_support::WhenModal(camera(), [&] {
        testing_support::Pump(200);  // a few ticks
        // However slow the machine, a camera that gives pictures has shown
        // one before the test goes on.
        testing_support::WaitUntil(
            [&] { return !camera().m_matFrame.empty() || camera().LivePicture() == LiveChain::Picture::None; },
            30000);
        body();
        if (takePicture) {
          Button(IDOK)->click();
        } else {
          Button(IDCANCEL)->click();
        }
      });
      main.OnCamera();
    });
  }

  QTemporaryDir home;
  QByteArray dataHome;  // the test program's own, back after the test
  COrlenaDlg main;
  ListedNodes* systemNodes = nullptr;  // owned by the camera window
  std::vector<std::string> openedFolders;
  bool fileManagerStarts = true;
};

