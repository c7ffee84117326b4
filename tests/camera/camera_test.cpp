// The camera window with a video file standing in for the camera.
#include <gtest/gtest.h>

#include <QDir>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <cstdlib>
#include <opencv2/imgproc.hpp>
#include <opencv2/videoio.hpp>

#include "app/orlena_dlg.h"
#include "camera/camera_resource.h"
#include "effects/smooth_skin.h"
#include "platform/desktop.h"
#include "tests/support/modal.h"

using testing_support::AcceptNextMessageBox;
using testing_support::Pump;
using testing_support::RunInDialog;

namespace {

const std::string kVideo = std::string(ORLENA_TEST_DATA) + "/tree.avi";

void OpenTestVideo(cv::VideoCapture& capture) { capture.open(kVideo, cv::CAP_FFMPEG); }

class CameraTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // Documents go to a scratch home; no file manager starts.
    setenv("HOME", home.path().toLocal8Bit().constData(), 1);
    setenv("XDG_CONFIG_HOME", (home.path() + "/.config").toLocal8Bit().constData(), 1);
    SetFolderOpener([this](const std::string& folder) { openedFolders.push_back(folder); });
    camera().SetCameraOpener(OpenTestVideo);
  }
  void TearDown() override { SetFolderOpener(nullptr); }

  CameraDlg& camera() { return main.m_cameraDlg; }
  QPushButton* Button(int id) { return qobject_cast<QPushButton*>(camera().GetDlgItem(id)->m_hWnd); }
  cv::Size AreaSize() {
    CRect r;
    camera().m_videoArea.GetClientRect(&r);
    return cv::Size(r.Width(), r.Height());
  }
  // Runs `body` in the camera window, opened from the main window's button.
  void InCamera(const std::function<void()>& body, bool takePicture = false) {
    RunInDialog(main, [&] {
      testing_support::WhenModal(camera(), [&] {
        Pump(200);  // a few ticks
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
  COrlenaDlg main;
  std::vector<std::string> openedFolders;
};

}  // namespace

TEST_F(CameraTest, TheLiveFrameAlwaysFillsThePictureArea) {
  InCamera([&] {
    QWidget* window = camera().m_hWnd;
    EXPECT_TRUE(window->isMaximized());
    EXPECT_EQ(window->windowTitle().toStdString(), "Camera");
    EXPECT_EQ(camera().TimerPeriod(1), 50u);
    EXPECT_EQ(camera().m_matFrame.size(), AreaSize());
    for (QSize size : {QSize(700, 500), QSize(523, 411)}) {
      window->showNormal();
      window->resize(size);
      Pump(150);
      const double w = window->width(), h = window->height();
      EXPECT_EQ(camera().m_videoArea.m_hWnd->geometry(),
                QRect(int(0.1 * w), int(0.1 * h), int(0.8 * w), int(0.8 * h)));
      EXPECT_EQ(camera().m_matFrame.size(), AreaSize());
    }
  });
}

TEST_F(CameraTest, SmoothingStaysOnForLaterOpenings) {
  InCamera([&] {
    EXPECT_FALSE(camera().m_bSmooth);
    qobject_cast<QPushButton*>(camera().GetDlgItem(IDC_LIVE_SMOOTHING)->m_hWnd)->click();
    qobject_cast<QPushButton*>(camera().GetDlgItem(IDC_LIVE_SMOOTHING)->m_hWnd)->click();
    EXPECT_TRUE(camera().m_bSmooth);
  });
  InCamera([&] { EXPECT_TRUE(camera().m_bSmooth); });
}

TEST_F(CameraTest, TakeAPictureHandsAnUnsmoothedFullSizeFrameToTheMainWindow) {
  main.m_strImagePath = "/somewhere/photo.jpg";
  camera().m_bSmooth = true;
  InCamera([] {}, /*takePicture=*/true);
  EXPECT_EQ(camera().m_matPicture.size(), cv::Size(320, 240));  // the source's own size
  EXPECT_FALSE(camera().m_capture.isOpened());
  // Handed over: fitted (it already fits), filter base, save size, no path.
  EXPECT_EQ(main.m_matWorking.size(), cv::Size(320, 240));
  EXPECT_EQ(cv::norm(main.m_matWorking, camera().m_matPicture, cv::NORM_INF), 0);
  EXPECT_NE(main.m_matWorking.data, camera().m_matPicture.data);
  EXPECT_EQ(cv::norm(main.m_matWorking, main.m_matFilterBase, cv::NORM_INF), 0);
  EXPECT_EQ(main.m_nOrigWidth, 320);
  EXPECT_EQ(main.m_nOrigHeight, 240);
  EXPECT_TRUE(main.m_strImagePath.empty());
}

TEST_F(CameraTest, CloseChangesNothingInTheMainWindow) {
  main.m_matWorking = cv::Mat(10, 10, CV_8UC3, cv::Scalar(1, 2, 3));
  main.m_strImagePath = "/somewhere/photo.jpg";
  const uchar* data = main.m_matWorking.data;
  InCamera([] {});
  EXPECT_EQ(main.m_matWorking.data, data);
  EXPECT_EQ(main.m_strImagePath, "/somewhere/photo.jpg");
  EXPECT_FALSE(camera().m_capture.isOpened());
}

TEST_F(CameraTest, RecordThenStopWritesAnMjpegFileAtTwentyFramesPerSecond) {
  double changeUnderSmoothing[2] = {0, 0};
  for (bool smooth : {false, true}) {
    camera().m_bSmooth = smooth;
    std::string report;
    cv::Size area;
    InCamera([&] {
      area = AreaSize();
      Button(IDC_RECORD)->click();
      EXPECT_EQ(Button(IDC_RECORD)->text().toStdString(), "Stop");
      EXPECT_TRUE(camera().m_bRecording);
      Pump(400);
      AcceptNextMessageBox(&report);
      Button(IDC_RECORD)->click();
      EXPECT_EQ(Button(IDC_RECORD)->text().toStdString(), "Record");
    });
    const std::string path = RecordingPath();
    EXPECT_EQ(path, home.path().toStdString() + "/Documents/Video.avi");
    EXPECT_EQ(report, "You video file is " + path +
                          " The file explorer which is include it has been opened!");
    ASSERT_FALSE(openedFolders.empty());
    EXPECT_EQ(openedFolders.back(), home.path().toStdString() + "/Documents");

    cv::VideoCapture video(path, cv::CAP_FFMPEG);
    ASSERT_TRUE(video.isOpened());
    EXPECT_EQ(static_cast<int>(video.get(cv::CAP_PROP_FOURCC)), 0x47504A4D);
    EXPECT_DOUBLE_EQ(video.get(cv::CAP_PROP_FPS), 20.0);
    cv::Mat frame;
    ASSERT_TRUE(video.read(frame));
    EXPECT_EQ(frame.size(), area);
    // Smoothed frames are flatter: smoothing them again changes less.
    cv::Mat again = frame.clone();
    fx::SmoothSkin(again);
    changeUnderSmoothing[smooth] = cv::norm(frame, again, cv::NORM_L1) / frame.total();
  }
  EXPECT_LT(changeUnderSmoothing[1], changeUnderSmoothing[0]);
}

TEST_F(CameraTest, OnlyTheExactCaptionRecordStartsARecording) {
  InCamera([&] {
    Button(IDC_RECORD)->setText("record");
    std::string report;
    AcceptNextMessageBox(&report);
    Button(IDC_RECORD)->click();  // any other caption stops
    EXPECT_FALSE(camera().m_bRecording);
    EXPECT_EQ(Button(IDC_RECORD)->text().toStdString(), "Record");
  });
}

TEST_F(CameraTest, AWriterThatCannotOpenIsReportedOnce) {
  // A folder where the video file should be: the writer cannot open it.
  ASSERT_TRUE(QDir().mkpath(home.path() + "/Documents/Video.avi"));
  testing_support::MessageBoxRecorder boxes;
  InCamera([&] {
    Button(IDC_RECORD)->click();
    Pump(600);
    EXPECT_TRUE(camera().m_bRecording);
    Button(IDC_RECORD)->click();
  });
  ASSERT_EQ(boxes.texts.size(), 2u);
  EXPECT_EQ(boxes.texts[0], "Not Opened");
  EXPECT_EQ(boxes.texts[1].rfind("You video file is ", 0), 0u);
}

TEST_F(CameraTest, WithoutACameraTheUserIsToldOnceAndNothingChanges) {
  camera().SetCameraOpener([](cv::VideoCapture& capture) { capture.release(); });
  main.m_matWorking = cv::Mat(10, 10, CV_8UC3, cv::Scalar(1, 2, 3));
  const uchar* data = main.m_matWorking.data;
  testing_support::MessageBoxRecorder boxes;
  InCamera([&] {
    Pump(300);                 // many ticks without a frame
    Button(IDOK)->click();     // "Take a Picture" without a frame stays open
    Pump(50);
    EXPECT_TRUE(camera().m_hWnd->isVisible());
  });
  EXPECT_EQ(main.m_matWorking.data, data);
  ASSERT_EQ(boxes.texts.size(), 2u);
  EXPECT_NE(boxes.texts[0].find("camera"), std::string::npos);
  EXPECT_NE(boxes.texts[1].find("No picture was taken"), std::string::npos);
}
