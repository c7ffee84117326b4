// "Share as a camera": what is shared (the picture as shown, at the
// camera's own size and rate), where (PipeWire, and a v4l2loopback device
// where one is present), and for how long (while the window is open, the
// switch kept for the next start). Sinks of the test's own stand in for
// PipeWire and the loopback device.
#include <gtest/gtest.h>
#include <linux/videodev2.h>

#include <QAbstractButton>
#include <QComboBox>
#include <cstdlib>
#include <memory>
#include <opencv2/imgcodecs.hpp>
#include <opencv2/imgproc.hpp>
#include <opencv2/videoio.hpp>
#include <vector>

#include "camera/camera_devices.h"
#include "camera/camera_resource.h"
#include "camera/camera_share.h"
#include "camera/live_effects.h"
#include "tests/camera/camera_fixture.h"
#include "tests/support/modal.h"

using testing_support::WaitUntil;

namespace {

// What a sink was given, kept after the sink is gone.
struct SinkLog {
  ShareTarget target;
  cv::Size size;
  double fps = 0;
  std::vector<cv::Mat> frames;
  bool closed = false;
};

class RecordingSink : public FrameSink {
 public:
  RecordingSink(std::shared_ptr<SinkLog> log, bool opens) : log_(std::move(log)), opens_(opens) {}
  ~RecordingSink() override { log_->closed = true; }
  bool Open(cv::Size size, double fps) override {
    log_->size = size;
    log_->fps = fps;
    return opens_;
  }
  void Write(const cv::Mat& frame) override {
    // A still camera gives the same picture every tick: a few are enough.
    if (log_->frames.size() < 8) log_->frames.push_back(frame.clone());
  }
  void Close() override { log_->closed = true; }

 private:
  std::shared_ptr<SinkLog> log_;
  bool opens_;
};

// Every sink made, in order; targets named in `failing` cannot be opened.
struct SinkMaker {
  std::vector<std::shared_ptr<SinkLog>> made;
  std::vector<std::string> failing;
  ShareSinkMaker Maker() {
    return [this](const ShareTarget& target) {
      auto log = std::make_shared<SinkLog>();
      log->target = target;
      made.push_back(log);
      const bool opens = std::find(failing.begin(), failing.end(), target.device) == failing.end();
      return std::make_unique<RecordingSink>(log, opens);
    };
  }
};

cv::Mat Colour(cv::Size size) {
  cv::Mat picture(size, CV_8UC3);
  cv::randu(picture, 0, 255);
  return picture;
}

}  // namespace

TEST(SharedFormat, TheSourcesOwnSizeAndRateWithinFullHdAtThirty) {
  const struct {
    cv::Size source;
    double fps;
    cv::Size size;
    double sharedFps;
  } cases[] = {
      {{1280, 720}, 30, {1280, 720}, 30},
      {{640, 480}, 15, {640, 480}, 15},
      {{1920, 1080}, 60, {1920, 1080}, 30},
      {{3840, 2160}, 30, {1920, 1080}, 30},  // scaled down in its shape
      {{2000, 1500}, 30, {1440, 1080}, 30},
      {{641, 481}, 30, {640, 480}, 30},  // even sides, for YUY2
      {{320, 240}, 0, {320, 240}, 30},   // a source that does not say
      {{320, 240}, -1, {320, 240}, 30},
  };
  for (const auto& c : cases) {
    const ShareFormat format = SharedFormat(c.source, c.fps);
    EXPECT_EQ(format.size, c.size) << c.source;
    EXPECT_EQ(format.fps, c.sharedFps) << c.source;
  }
}

TEST(CameraShare, OpensEachTargetAtThePicturesFormatAndReopensWhenItChanges) {
  SinkMaker sinks;
  CameraShare share(sinks.Maker());
  share.SetTargets({ShareTarget{}, ShareTarget{"/dev/video9"}});
  EXPECT_FALSE(share.Running());
  const cv::Mat picture = Colour({640, 360});
  share.Feed(picture, 25);
  share.Feed(picture, 25);
  ASSERT_EQ(sinks.made.size(), 2u);
  for (const auto& log : sinks.made) {
    EXPECT_EQ(log->size, cv::Size(640, 360));
    EXPECT_EQ(log->fps, 25);
    ASSERT_EQ(log->frames.size(), 2u);
    EXPECT_EQ(cv::norm(log->frames[0], picture, cv::NORM_INF), 0);
  }
  EXPECT_EQ(sinks.made[0]->target.device, "");
  EXPECT_EQ(sinks.made[1]->target.device, "/dev/video9");

  // Another camera: the streams end and start again at its format. A grey
  // picture (the grey filters) goes out in colour.
  cv::Mat grey(240, 320, CV_8UC1, cv::Scalar(77));
  share.Feed(grey, 30);
  ASSERT_EQ(sinks.made.size(), 4u);
  EXPECT_TRUE(sinks.made[0]->closed);
  EXPECT_TRUE(sinks.made[1]->closed);
  EXPECT_EQ(sinks.made[2]->size, cv::Size(320, 240));
  ASSERT_EQ(sinks.made[2]->frames.size(), 1u);
  EXPECT_EQ(sinks.made[2]->frames[0].type(), CV_8UC3);
  EXPECT_EQ(cv::norm(sinks.made[2]->frames[0], cv::Mat(240, 320, CV_8UC3, cv::Scalar(77, 77, 77)), cv::NORM_INF), 0);

  // A larger picture is shared within 1920 x 1080.
  share.Feed(Colour({3840, 2160}), 30);
  ASSERT_EQ(sinks.made.size(), 6u);
  ASSERT_EQ(sinks.made[4]->frames.size(), 1u);
  EXPECT_EQ(sinks.made[4]->frames[0].size(), cv::Size(1920, 1080));

  share.Stop();
  EXPECT_FALSE(share.Running());
  EXPECT_TRUE(sinks.made[4]->closed);
  EXPECT_TRUE(sinks.made[5]->closed);
}

// A target that cannot be opened (no PipeWire running) is not tried again
// at every picture, and does not keep the others from sharing.
TEST(CameraShare, ATargetThatCannotOpenIsLeftOutAndNotRetriedEachPicture) {
  SinkMaker sinks;
  sinks.failing = {""};
  CameraShare share(sinks.Maker());
  const cv::Mat picture = Colour({320, 240});
  for (int i = 0; i < 5; ++i) share.Feed(picture, 30);
  EXPECT_EQ(sinks.made.size(), 1u);
  EXPECT_FALSE(share.Running());

  share.SetTargets({ShareTarget{}, ShareTarget{"/dev/video9"}});
  for (int i = 0; i < 3; ++i) share.Feed(picture, 30);
  ASSERT_EQ(sinks.made.size(), 3u);
  EXPECT_TRUE(share.Running());
  EXPECT_EQ(sinks.made[2]->frames.size(), 3u);
}

TEST(LoopbackOutputs, OnlyTheLoopbackModulesOutputNodes) {
  const std::vector<VideoNode> nodes = {
      {"/dev/video0", "Integrated Camera", "usb-rgb", V4L2_CAP_VIDEO_CAPTURE, false, "uvcvideo"},
      {"/dev/video4", "Encoder", "platform-enc", V4L2_CAP_VIDEO_OUTPUT, false, "vicodec"},
      {"/dev/video9", "Dummy video device (0x0000)", "platform-v4l2loopback-0",
       V4L2_CAP_VIDEO_OUTPUT | V4L2_CAP_VIDEO_CAPTURE, false, "v4l2 loopback"},
      // A loopback device opened for reading by a program: it captures only.
      {"/dev/video10", "Dummy video device (0x0001)", "platform-v4l2loopback-1", V4L2_CAP_VIDEO_CAPTURE, false,
       "v4l2 loopback"},
      {"/dev/video11", "OBS Virtual Camera", "platform-v4l2loopback-2", V4L2_CAP_VIDEO_OUTPUT_MPLANE, false,
       "v4l2 loopback"},
  };
  std::vector<std::string> paths;
  for (const VideoNode& node : LoopbackOutputs(nodes)) paths.push_back(node.path);
  EXPECT_EQ(paths, (std::vector<std::string>{"/dev/video9", "/dev/video11"}));
}

// No PipeWire runs under an empty runtime folder: the list is empty at
// once, and nothing changes.
TEST(PipeWireCameraNodes, ListNoneWithoutPipeWireRunning) {
  QTemporaryDir runtime;
  const QByteArray saved = qgetenv("XDG_RUNTIME_DIR");
  const QByteArray remote = qgetenv("PIPEWIRE_REMOTE");
  qputenv("XDG_RUNTIME_DIR", runtime.path().toLocal8Bit());
  qunsetenv("PIPEWIRE_REMOTE");
  {
    std::unique_ptr<VideoNodeSource> nodes = PipeWireCameraNodes(kSharedCameraNodeName);
    EXPECT_TRUE(nodes->Nodes().empty());
    EXPECT_FALSE(nodes->Changed());
  }
  if (saved.isNull()) qunsetenv("XDG_RUNTIME_DIR"); else qputenv("XDG_RUNTIME_DIR", saved);
  if (!remote.isNull()) qputenv("PIPEWIRE_REMOTE", remote);
}

class CameraShareTest : public CameraTest {
 protected:
  void SetUp() override {
    CameraTest::SetUp();
    camera().SetShareSinks(sinks.Maker());
    // A still camera that lasts as long as any test: whichever picture is
    // shared, it is the same (but for the file's first, which the decoder
    // gives a little apart).
    cv::Mat face = cv::imread(std::string(ORLENA_TEST_DATA) + "/mona.png");
    ASSERT_FALSE(face.empty());
    cv::resize(face, face, {360, 480});
    still = WriteStillVideo(home.path().toStdString() + "/still.avi", face);
    camera().SetCameraSources({still});
  }
  QAbstractButton* ShareBox() { return qobject_cast<QAbstractButton*>(camera().GetDlgItem(IDC_SHARE_CAMERA)->m_hWnd); }
  QComboBox* TargetList() { return qobject_cast<QComboBox*>(camera().GetDlgItem(IDC_SHARE_TARGET)->m_hWnd); }
  SinkMaker sinks;
  std::string still;
};

// Shared with smoothing on: the smoothing of the camera's own picture, at
// its size, not the window's; the window shows that same picture.
TEST_F(CameraShareTest, SharesTheSmoothedPictureAtTheCamerasOwnSizeUntilClose) {
  const cv::Mat source = [&] {
    cv::VideoCapture capture(still, cv::CAP_FFMPEG);
    cv::Mat frame;
    capture.read(frame);
    capture.read(frame);
    return frame;
  }();
  ASSERT_FALSE(source.empty());
  camera().m_live.smooth = true;
  InCamera([&] {
    // How a screen reader hears it: camera_screen_reader_test.cpp.
    EXPECT_FALSE(ShareBox()->isChecked());
    EXPECT_TRUE(sinks.made.empty());
    ShareBox()->click();
    ASSERT_TRUE(WaitUntil([&] { return !sinks.made.empty() && !sinks.made[0]->frames.empty(); }, 30000));
    const SinkLog& log = *sinks.made[0];
    EXPECT_EQ(log.target.device, "");  // PipeWire
    EXPECT_EQ(log.size, source.size());
    EXPECT_EQ(log.fps, 20);  // the fixture video's rate
    const cv::Mat expected = LiveEffects{true, 0}.Apply(source);
    EXPECT_LE(cv::norm(log.frames[0], expected, cv::NORM_INF), 0) << "not the smoothing of the source";
    EXPECT_EQ(camera().LiveSize(), source.size());
    EXPECT_FALSE(log.closed);
  });
  ASSERT_EQ(sinks.made.size(), 1u);
  EXPECT_TRUE(sinks.made[0]->closed) << "the shared camera outlived the window";
}

TEST_F(CameraShareTest, TheSwitchIsKeptForTheNextStartAndOffEndsTheStream) {
  InCamera([&] { ShareBox()->click(); });
  const std::size_t before = sinks.made.size();
  InCamera([&] {
    EXPECT_TRUE(ShareBox()->isChecked());
    ASSERT_TRUE(WaitUntil([&] { return sinks.made.size() > before && !sinks.made.back()->frames.empty(); }, 30000));
    ShareBox()->click();
    EXPECT_TRUE(sinks.made.back()->closed);
    const std::size_t made = sinks.made.size();
    testing_support::Pump(200);
    EXPECT_EQ(sinks.made.size(), made) << "shared while off";
  });
  InCamera([&] { EXPECT_FALSE(ShareBox()->isChecked()); });
}

// The loopback device, through the udev seam: "Share to:" shows only when
// one is present, and choosing it adds it to PipeWire.
TEST_F(CameraShareTest, ALoopbackDeviceIsASecondTargetWhenPresent) {
  InCamera([&] { EXPECT_FALSE(TargetList()->isVisible()); });
  systemNodes->nodes = {{"/dev/video9", "Dummy video device (0x0000)", "platform-v4l2loopback-0",
                         V4L2_CAP_VIDEO_OUTPUT, false, "v4l2 loopback"}};
  InCamera([&] {
    ASSERT_TRUE(TargetList()->isVisible());
    EXPECT_EQ(TargetList()->count(), 2);
    EXPECT_EQ(TargetList()->itemText(0), "PipeWire");
    EXPECT_EQ(TargetList()->itemText(1), "PipeWire and Dummy video device (0x0000) (/dev/video9)");
    EXPECT_EQ(TargetList()->accessibleName(), "Share to");
    ShareBox()->click();
    ChooseItem(IDC_SHARE_TARGET, 1);
    ASSERT_TRUE(WaitUntil(
        [&] {
          return std::any_of(sinks.made.begin(), sinks.made.end(), [](const auto& log) {
            return log->target.device == "/dev/video9" && !log->frames.empty();
          });
        },
        30000));
    // Unplugged: PipeWire alone goes on, and the list hides.
    systemNodes->nodes.clear();
    systemNodes->changed = true;
    ASSERT_TRUE(WaitUntil([&] { return !TargetList()->isVisible(); }, 5000));
    ASSERT_TRUE(WaitUntil(
        [&] { return sinks.made.back()->target.device.empty() && !sinks.made.back()->frames.empty(); }, 30000));
    ASSERT_GE(sinks.made.size(), 3u);
    EXPECT_EQ(sinks.made[sinks.made.size() - 2]->target.device, "/dev/video9");
    for (std::size_t i = 0; i + 1 < sinks.made.size(); ++i) EXPECT_TRUE(sinks.made[i]->closed);
  });
}
