// "Share as a camera": what is shared (the picture as shown, at the
// camera's own size and rate), where (PipeWire, and a v4l2loopback device
// where one is present), and for how long (while the window is open, the
// switch kept for the next start). Writers of the test's own stand in for
// PipeWire and the loopback device.
#include <gtest/gtest.h>
#include <linux/videodev2.h>

#include <QAbstractButton>
#include <QComboBox>
#include <algorithm>
#include <cstdlib>
#include <memory>
#include <mutex>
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

// What a writer was given, kept after the writer is gone.
struct WriterLog {
  ShareTarget target;
  cv::Size size;
  double fps = 0;
  std::vector<cv::Mat> frames;
  bool closed = false;
};

// The writers write on the live chain's sink thread while the test reads
// their logs: both under one lock.
class LoggedWriter : public ShareWriter {
 public:
  LoggedWriter(std::shared_ptr<WriterLog> log, std::shared_ptr<std::mutex> mutex, bool opens)
      : log_(std::move(log)), mutex_(std::move(mutex)), opens_(opens) {}
  ~LoggedWriter() override { Close(); }
  bool Open(cv::Size size, double fps) override {
    std::lock_guard<std::mutex> lock(*mutex_);
    log_->size = size;
    log_->fps = fps;
    return opens_;
  }
  void Write(const cv::Mat& frame) override {
    std::lock_guard<std::mutex> lock(*mutex_);
    // A still camera gives the same picture every time: a few are enough.
    if (log_->frames.size() < 8) log_->frames.push_back(frame.clone());
  }
  void Close() override {
    std::lock_guard<std::mutex> lock(*mutex_);
    log_->closed = true;
  }

 private:
  std::shared_ptr<WriterLog> log_;
  std::shared_ptr<std::mutex> mutex_;
  bool opens_;
};

// Every writer made, in order; targets named in `failing` cannot be opened.
class WriterMaker {
 public:
  std::vector<std::string> failing;
  ShareWriterMaker Maker() {
    return [this](const ShareTarget& target) {
      auto log = std::make_shared<WriterLog>();
      log->target = target;
      std::lock_guard<std::mutex> lock(*mutex_);
      made_.push_back(log);
      const bool opens = std::find(failing.begin(), failing.end(), target.device) == failing.end();
      return std::make_unique<LoggedWriter>(log, mutex_, opens);
    };
  }
  // The logs as they are now.
  std::vector<WriterLog> Made() const {
    std::lock_guard<std::mutex> lock(*mutex_);
    std::vector<WriterLog> logs;
    for (const auto& log : made_) logs.push_back(*log);
    return logs;
  }

 private:
  std::shared_ptr<std::mutex> mutex_ = std::make_shared<std::mutex>();
  std::vector<std::shared_ptr<WriterLog>> made_;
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
  WriterMaker writers;
  CameraShare share(writers.Maker());
  share.SetTargets({ShareTarget{}, ShareTarget{"/dev/video9"}});
  EXPECT_FALSE(share.Running());
  const cv::Mat picture = Colour({640, 360});
  share.Feed(picture, 25);
  share.Feed(picture, 25);
  ASSERT_EQ(writers.Made().size(), 2u);
  for (const WriterLog& log : writers.Made()) {
    EXPECT_EQ(log.size, cv::Size(640, 360));
    EXPECT_EQ(log.fps, 25);
    ASSERT_EQ(log.frames.size(), 2u);
    EXPECT_EQ(cv::norm(log.frames[0], picture, cv::NORM_INF), 0);
  }
  EXPECT_EQ(writers.Made()[0].target.device, "");
  EXPECT_EQ(writers.Made()[1].target.device, "/dev/video9");

  // Another camera: the streams end and start again at its format. A grey
  // picture (the grey filters) goes out in colour.
  cv::Mat grey(240, 320, CV_8UC1, cv::Scalar(77));
  share.Feed(grey, 30);
  ASSERT_EQ(writers.Made().size(), 4u);
  EXPECT_TRUE(writers.Made()[0].closed);
  EXPECT_TRUE(writers.Made()[1].closed);
  EXPECT_EQ(writers.Made()[2].size, cv::Size(320, 240));
  ASSERT_EQ(writers.Made()[2].frames.size(), 1u);
  EXPECT_EQ(writers.Made()[2].frames[0].type(), CV_8UC3);
  EXPECT_EQ(cv::norm(writers.Made()[2].frames[0], cv::Mat(240, 320, CV_8UC3, cv::Scalar(77, 77, 77)), cv::NORM_INF), 0);

  // A larger picture is shared within 1920 x 1080.
  share.Feed(Colour({3840, 2160}), 30);
  ASSERT_EQ(writers.Made().size(), 6u);
  ASSERT_EQ(writers.Made()[4].frames.size(), 1u);
  EXPECT_EQ(writers.Made()[4].frames[0].size(), cv::Size(1920, 1080));

  share.Stop();
  EXPECT_FALSE(share.Running());
  EXPECT_TRUE(writers.Made()[4].closed);
  EXPECT_TRUE(writers.Made()[5].closed);
}

// A target that cannot be opened (no PipeWire running) is not tried again
// at every picture, and does not keep the others from sharing.
TEST(CameraShare, ATargetThatCannotOpenIsLeftOutAndNotRetriedEachPicture) {
  WriterMaker writers;
  writers.failing = {""};
  CameraShare share(writers.Maker());
  const cv::Mat picture = Colour({320, 240});
  for (int i = 0; i < 5; ++i) share.Feed(picture, 30);
  EXPECT_EQ(writers.Made().size(), 1u);
  EXPECT_FALSE(share.Running());

  share.SetTargets({ShareTarget{}, ShareTarget{"/dev/video9"}});
  for (int i = 0; i < 3; ++i) share.Feed(picture, 30);
  ASSERT_EQ(writers.Made().size(), 3u);
  EXPECT_TRUE(share.Running());
  EXPECT_EQ(writers.Made()[2].frames.size(), 3u);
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
    camera().SetShareWriters(writers.Maker());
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
  WriterMaker writers;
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
    EXPECT_TRUE(writers.Made().empty());
    ShareBox()->click();
    ASSERT_TRUE(WaitUntil([&] { return !writers.Made().empty() && !writers.Made()[0].frames.empty(); }, 30000));
    const WriterLog log = writers.Made()[0];
    EXPECT_EQ(log.target.device, "");  // PipeWire
    EXPECT_EQ(log.size, source.size());
    EXPECT_EQ(log.fps, 20);  // the fixture video's rate
    const cv::Mat expected = LiveEffects{true, 0}.Apply(source);
    EXPECT_LE(cv::norm(log.frames[0], expected, cv::NORM_INF), 0) << "not the smoothing of the source";
    EXPECT_EQ(camera().LiveSize(), source.size());
    EXPECT_FALSE(log.closed);
  });
  ASSERT_EQ(writers.Made().size(), 1u);
  EXPECT_TRUE(writers.Made()[0].closed) << "the shared camera outlived the window";
}

TEST_F(CameraShareTest, TheSwitchIsKeptForTheNextStartAndOffEndsTheStream) {
  InCamera([&] { ShareBox()->click(); });
  const std::size_t before = writers.Made().size();
  InCamera([&] {
    EXPECT_TRUE(ShareBox()->isChecked());
    ASSERT_TRUE(WaitUntil([&] { return writers.Made().size() > before && !writers.Made().back().frames.empty(); }, 30000));
    ShareBox()->click();
    EXPECT_TRUE(writers.Made().back().closed);
    const std::size_t made = writers.Made().size();
    testing_support::Pump(200);
    EXPECT_EQ(writers.Made().size(), made) << "shared while off";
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
          const std::vector<WriterLog> made = writers.Made();
          return std::any_of(made.begin(), made.end(), [](const WriterLog& log) {
            return log.target.device == "/dev/video9" && !log.frames.empty();
          });
        },
        30000));
    // Unplugged: PipeWire alone goes on, and the list hides.
    systemNodes->nodes.clear();
    systemNodes->changed = true;
    ASSERT_TRUE(WaitUntil([&] { return !TargetList()->isVisible(); }, 5000));
    ASSERT_TRUE(WaitUntil(
        [&] { return writers.Made().back().target.device.empty() && !writers.Made().back().frames.empty(); }, 30000));
    ASSERT_GE(writers.Made().size(), 3u);
    EXPECT_EQ(writers.Made()[writers.Made().size() - 2].target.device, "/dev/video9");
    for (std::size_t i = 0; i + 1 < writers.Made().size(); ++i) EXPECT_TRUE(writers.Made()[i].closed);
  });
}
