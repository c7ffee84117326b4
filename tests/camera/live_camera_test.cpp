// The camera window's choices: which camera, and the filter on its live
// picture, as the user sees them and as Video.avi keeps them.
#include <gtest/gtest.h>
#include <linux/videodev2.h>

#include <QComboBox>
#include <QDir>
#include <opencv2/imgproc.hpp>
#include <opencv2/videoio.hpp>

#include "camera/camera_resource.h"
#include "camera/picture_fit.h"
#include "camera/recording_file.h"
#include "effect_table/effect_table.h"
#include "tests/camera/camera_fixture.h"
#include "tests/support/modal.h"

using testing_support::MessageBoxRecorder;
using testing_support::Pump;
using testing_support::WaitUntil;

namespace {

// A camera that shows a white disc on grey in a frame of `size`, a circle
// whatever the frame's shape.
std::string StillVideo(const QTemporaryDir& dir, const std::string& name, cv::Size size) {
  cv::Mat picture(size, CV_8UC3, cv::Scalar(90, 90, 90));
  cv::circle(picture, {size.width / 2, size.height / 2}, std::min(size.width, size.height) / 3,
             cv::Scalar(255, 255, 255), cv::FILLED);
  return WriteStillVideo(dir.path().toStdString() + "/" + name, picture);
}

cv::Mat FirstFrame(const std::string& video) {
  cv::VideoCapture capture(video, cv::CAP_FFMPEG);
  cv::Mat frame;
  capture.read(frame);
  return frame;
}

std::vector<cv::Mat> Frames(const std::string& video) {
  cv::VideoCapture capture(video, cv::CAP_FFMPEG);
  std::vector<cv::Mat> frames;
  for (cv::Mat frame; capture.read(frame);) frames.push_back(frame.clone());
  return frames;
}

// The white disc's bounding box in a picture.
cv::Rect Disc(const cv::Mat& picture) {
  cv::Mat grey, white;
  cv::cvtColor(picture, grey, cv::COLOR_BGR2GRAY);
  cv::threshold(grey, white, 200, 255, cv::THRESH_BINARY);
  return cv::boundingRect(white);
}

QComboBox* List(CameraDlg& dlg, int id) { return qobject_cast<QComboBox*>(dlg.GetDlgItem(id)->m_hWnd); }

QStringList Items(QComboBox* list) {
  QStringList items;
  for (int i = 0; i < list->count(); ++i) items << list->itemText(i);
  return items;
}

int FilterItem(const char* name) {
  const auto& filters = fx::FilterListEffects();
  for (std::size_t i = 0; i < filters.size(); ++i)
    if (std::string(filters[i]->listItem) == name) return static_cast<int>(i) + 1;
  return -1;
}

constexpr uint32_t kCapture = V4L2_CAP_VIDEO_CAPTURE | V4L2_CAP_STREAMING;

class LiveCameraTest : public CameraTest {
 protected:
  QTemporaryDir videos;
  const std::string fourByThree = StillVideo(videos, "four-by-three.avi", {320, 240});
  const std::string wide = StillVideo(videos, "wide.avi", {320, 180});
};

}  // namespace

// Two sources on the command line: the second chosen while recording shows
// in its own shape, the recording goes on at its first size with the new
// picture inside it, its circles round all along; the choice is there again
// at the next opening, as after a restart.
TEST_F(LiveCameraTest, SwitchingCamerasWhileRecordingKeepsTheFileAndTheShapes) {
  camera().SetCameraSources({fourByThree, wide});
  MessageBoxRecorder boxes;
  cv::Size recorded, wideArea;
  InCamera([&] {
    EXPECT_EQ(Items(List(camera(), IDC_CAMERA_LIST)),
              QStringList({QString::fromStdString(fourByThree), QString::fromStdString(wide)}));
    EXPECT_EQ(List(camera(), IDC_CAMERA_LIST)->currentIndex(), 0);
    ASSERT_TRUE(WaitUntil([&] { return camera().m_matFrame.size() == AreaSize(); }));
    recorded = AreaSize();
    EXPECT_NEAR(double(recorded.width) / recorded.height, 4.0 / 3.0, 0.01);
    Button(IDC_RECORD)->click();
    Pump(500);
    ChooseItem(IDC_CAMERA_LIST, 1);
    ASSERT_TRUE(WaitUntil([&] { return std::abs(double(AreaSize().width) / AreaSize().height - 16.0 / 9.0) < 0.01; }));
    ASSERT_TRUE(WaitUntil([&] { return camera().m_matFrame.size() == AreaSize(); }));
    wideArea = AreaSize();
    Pump(500);
    EXPECT_TRUE(camera().m_bRecording);
    Button(IDC_RECORD)->click();
  });
  ASSERT_EQ(boxes.texts.size(), 1u);
  EXPECT_EQ(boxes.texts[0].rfind("You video file is ", 0), 0u) << boxes.texts[0];

  const std::vector<cv::Mat> frames = Frames(RecordingPath());
  ASSERT_GE(frames.size(), 12u);
  for (const cv::Mat* frame : {&frames.front(), &frames.back()}) {
    ASSERT_EQ(frame->size(), recorded);
    const cv::Rect disc = Disc(*frame);
    EXPECT_NEAR(double(disc.width) / disc.height, 1.0, 0.03) << "an oval: " << disc;
  }
  // The 4:3 picture fills the file; the 16:9 one lies inside it, black above and below.
  EXPECT_LT(cv::norm(frames.front().row(0), cv::NORM_L1) / recorded.width, 3 * 120.0);
  EXPECT_LT(cv::mean(frames.back().row(0))[0], 10.0);
  EXPECT_LT(cv::mean(frames.back().row(recorded.height - 1))[0], 10.0);
  EXPECT_GT(cv::mean(frames.back().row(recorded.height / 2))[0], 80.0);

  // As after a restart: the remembered choice comes from the settings.
  InCamera([&] {
    EXPECT_EQ(List(camera(), IDC_CAMERA_LIST)->currentIndex(), 1);
    ASSERT_TRUE(WaitUntil([&] { return camera().m_matFrame.size() == AreaSize(); }));
    EXPECT_EQ(AreaSize(), wideArea);
  });
}

// "Sketch" chosen in the camera window is what is shown and what Video.avi
// holds, grey in three channels, at the picture area's size; the choice
// stays for the next opening.
TEST_F(LiveCameraTest, TheLiveFilterIsRecordedAsSeen) {
  camera().SetCameraSources({fourByThree});
  const int sketch = FilterItem("Sketch");
  ASSERT_GT(sketch, 0);
  std::string report;
  cv::Size area;
  InCamera([&] {
    EXPECT_EQ(Items(List(camera(), IDC_LIVE_FILTER)).size(), int(fx::FilterListEffects().size()) + 1);
    EXPECT_EQ(List(camera(), IDC_LIVE_FILTER)->itemText(0), "None");
    ChooseItem(IDC_LIVE_FILTER, sketch);
    ASSERT_TRUE(WaitUntil([&] { return camera().m_matFrame.channels() == 1; }));
    area = AreaSize();
    Button(IDC_RECORD)->click();
    Pump(400);
    testing_support::AcceptNextMessageBox(&report);
    Button(IDC_RECORD)->click();
  });
  EXPECT_EQ(report.rfind("You video file is ", 0), 0u) << report;
  // The filter runs on the camera's own picture; only then is it fitted to
  // the picture area, for the window and for the file.
  const cv::Mat source = FirstFrame(fourByThree);
  const cv::Mat seen = FitInside(AsColour(fx::FilterListEffects()[sketch - 1]->run(source, {})), area);
  const cv::Mat plain = FitInside(source, area);
  const cv::Mat recorded = FirstFrame(RecordingPath());
  ASSERT_EQ(recorded.size(), area);
  const double toSeen = cv::norm(recorded, seen, cv::NORM_L1) / recorded.total();
  const double toPlain = cv::norm(recorded, plain, cv::NORM_L1) / recorded.total();
  EXPECT_LT(toSeen, 6.0) << "JPEG's losses only";
  EXPECT_GT(toPlain, 5 * toSeen);
  InCamera([&] { EXPECT_EQ(List(camera(), IDC_LIVE_FILTER)->currentIndex(), sketch); });
}

// "Take a Picture" hands over the camera's own frame; the main window then
// chooses the live filter in its own list, a step that "None" takes back.
TEST_F(LiveCameraTest, APictureTakenGetsTheLiveFilterInTheMainWindow) {
  camera().SetCameraSources({fourByThree});
  const int nostalgic = FilterItem("Nostalgic");
  testing_support::RunInDialog(main, [&] {
    testing_support::WhenModal(camera(), [&] {
      Pump(200);
      ChooseItem(IDC_LIVE_FILTER, nostalgic);
      Button(IDOK)->click();
    });
    main.OnCamera();
    const cv::Mat picture = camera().m_matPicture;
    ASSERT_EQ(picture.size(), cv::Size(320, 240));
    EXPECT_EQ(main.State().FilterIndex(), nostalgic);
    EXPECT_EQ(main.m_comboFilter.GetCurSel(), nostalgic);
    const cv::Mat expected = fx::FilterListEffects()[nostalgic - 1]->run(picture, {});
    EXPECT_EQ(cv::norm(main.State().Working(), expected, cv::NORM_INF), 0);
    EXPECT_EQ(cv::norm(main.State().FilterBase(), picture, cv::NORM_INF), 0);
    main.m_comboFilter.SetCurSel(0);
    main.OnFilterSelChange();
    EXPECT_EQ(cv::norm(main.State().Working(), picture, cv::NORM_INF), 0);
  });
}

// The system's cameras: metadata nodes never listed, a camera plugged in
// shows within two seconds, the live one unplugged stops the picture with
// the usual message while the recording waits for another camera.
TEST_F(LiveCameraTest, CamerasComeAndGoWhileTheWindowIsOpen) {
  camera().SetCameraSources({});
  systemNodes->nodes = {{fourByThree, "Desk Camera", "usb-desk", kCapture},
                        {"/dev/video1", "Desk Camera", "usb-desk-meta", V4L2_CAP_META_CAPTURE}};
  MessageBoxRecorder boxes;
  InCamera([&] {
    QComboBox* list = List(camera(), IDC_CAMERA_LIST);
    EXPECT_EQ(Items(list), QStringList{"Desk Camera"});
    ASSERT_TRUE(WaitUntil([&] { return !camera().m_matFrame.empty(); }));
    Button(IDC_RECORD)->click();

    systemNodes->nodes.push_back({wide, "Plugged Camera", "usb-plugged", kCapture});
    systemNodes->changed = true;
    ASSERT_TRUE(WaitUntil([&] { return list->count() == 2; }, 2000));
    EXPECT_EQ(Items(list), QStringList({"Desk Camera", "Plugged Camera"}));
    EXPECT_EQ(list->currentIndex(), 0);  // the live one stays chosen

    systemNodes->nodes.erase(systemNodes->nodes.begin());
    systemNodes->changed = true;
    ASSERT_TRUE(WaitUntil([&] { return boxes.texts.size() == 1; }, 2000));
    EXPECT_EQ(boxes.texts[0],
              "No picture comes from the camera. Check that it is connected and not in use by another "
              "program, or choose another camera in the list.");
    EXPECT_EQ(Items(list), QStringList{"Plugged Camera"});
    EXPECT_TRUE(camera().m_bRecording);
    ChooseItem(IDC_CAMERA_LIST, 0);
    ASSERT_TRUE(WaitUntil([&] { return camera().m_matFrame.size() == AreaSize() &&
                                       std::abs(double(AreaSize().width) / AreaSize().height - 16.0 / 9.0) < 0.01; }));
    Pump(200);
    Button(IDC_RECORD)->click();
  });
  ASSERT_EQ(boxes.texts.size(), 2u);
  EXPECT_EQ(boxes.texts[1].rfind("You video file is ", 0), 0u) << boxes.texts[1];
  EXPECT_FALSE(Frames(RecordingPath()).empty());
}
