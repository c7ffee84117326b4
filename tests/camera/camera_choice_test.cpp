// Which cameras the camera window lists and shows first, and where their
// picture goes.
#include <gtest/gtest.h>
#include <linux/videodev2.h>

#include <opencv2/imgproc.hpp>

#include "camera/camera_devices.h"
#include "camera/picture_fit.h"

namespace {

constexpr uint32_t kCapture = V4L2_CAP_VIDEO_CAPTURE | V4L2_CAP_STREAMING;
constexpr uint32_t kMetadata = V4L2_CAP_META_CAPTURE | V4L2_CAP_STREAMING;

std::vector<std::string> Names(const std::vector<CameraChoice>& choices) {
  std::vector<std::string> names;
  for (const CameraChoice& c : choices) names.push_back(c.name);
  return names;
}

// A laptop's camera module as the kernel shows it: a colour node and its
// metadata node, an infrared node and its metadata node; a USB camera
// plugged in after.
const std::vector<VideoNode> kLaptop = {
    {"/dev/video0", "Integrated IR Camera", "usb-ir-if02-index0", kCapture, true},
    {"/dev/video1", "Integrated IR Camera", "usb-ir-if02-index1", kMetadata, false},
    {"/dev/video2", "Integrated Camera: Integrated C", "usb-rgb-if00-index0", kCapture, false},
    {"/dev/video3", "Integrated Camera: Integrated C", "usb-rgb-if00-index1", kMetadata, false},
    {"/dev/video4", "USB Camera", "usb-Acme_USB_Camera_1234-if00-index0", kCapture | V4L2_CAP_VIDEO_CAPTURE_MPLANE,
     false},
    {"/dev/video5", "Infrared Sensor", "usb-sensor-if00-index0", kCapture, false},  // named, offers colour
    {"/dev/video6", "Output only", "platform-out", V4L2_CAP_VIDEO_OUTPUT, false},
};

}  // namespace

TEST(CameraChoices, ListCaptureNodesWithInfraredLastAndSourcesFirst) {
  const struct {
    const char* what;
    std::vector<std::string> commandLine;
    std::vector<VideoNode> nodes;
    std::vector<std::string> listed;
    std::string remembered;
    int shown;
  } cases[] = {
      {"nothing", {}, {}, {}, "", -1},
      {"a laptop: metadata and output nodes never, infrared last",
       {},
       kLaptop,
       {"Integrated Camera: Integrated C", "USB Camera", "Integrated IR Camera", "Infrared Sensor"},
       "",
       0},
      {"the command line's sources first, in order; a node it names is listed once",
       {"a.avi", "/dev/video4"},
       kLaptop,
       {"a.avi", "/dev/video4", "Integrated Camera: Integrated C", "Integrated IR Camera", "Infrared Sensor"},
       "",
       0},
      {"two cameras of one model: told apart by their devices",
       {},
       {kLaptop[4], {"/dev/video8", "USB Camera", "usb-Acme_USB_Camera_5678-if00-index0", kCapture, false}},
       {"USB Camera (/dev/video4)", "USB Camera (/dev/video8)"},
       "",
       0},
      {"only infrared: shown all the same",
       {},
       {kLaptop[0], kLaptop[1]},
       {"Integrated IR Camera"},
       "",
       0},
      {"the camera chosen last is shown again",
       {"a.avi"},
       kLaptop,
       {"a.avi", "Integrated Camera: Integrated C", "USB Camera", "Integrated IR Camera", "Infrared Sensor"},
       "usb-Acme_USB_Camera_1234-if00-index0",
       2},
      {"a remembered infrared camera too: the user chose it",
       {},
       kLaptop,
       {"Integrated Camera: Integrated C", "USB Camera", "Integrated IR Camera", "Infrared Sensor"},
       "usb-ir-if02-index0",
       2},
      {"a remembered camera that is not there: the first",
       {},
       kLaptop,
       {"Integrated Camera: Integrated C", "USB Camera", "Integrated IR Camera", "Infrared Sensor"},
       "usb-gone-if00-index0",
       0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const std::vector<CameraChoice> choices = CameraChoices(c.commandLine, c.nodes);
    EXPECT_EQ(Names(choices), c.listed);
    EXPECT_EQ(DefaultCamera(choices, c.remembered), c.shown);
  }
}

// PipeWire's cameras: by their description after the /dev nodes, known by
// their node.name; one that reads a /dev node already listed is left out.
TEST(CameraChoices, PipeWireCamerasByDescriptionAndAV4l2CameraOnce) {
  auto pipewire = [](const char* name, const char* description, const char* reads) {
    VideoNode node;
    node.pipewireNode = name;
    node.name = description;
    node.path = reads;
    return node;
  };
  const VideoNode usbThroughPipeWire = pipewire("v4l2_input.pci-0000_00_14.0-usb-0_1_1.0", "USB Camera", "/dev/video4");
  const VideoNode published = pipewire("test-cam", "Test Camera", "");
  const VideoNode twin = pipewire("test-cam-2", "Test Camera", "");
  const VideoNode infrared = pipewire("v4l2_input.ir", "Integrated IR Camera", "/dev/video20");
  const struct {
    const char* what;
    std::vector<std::string> commandLine;
    std::vector<VideoNode> nodes;
    std::vector<std::string> listed;
  } cases[] = {
      {"a V4L2 camera offered by both: once, as udev lists it",
       {},
       {kLaptop[4], usbThroughPipeWire, published},
       {"USB Camera", "Test Camera"}},
      {"a V4L2 camera that only PipeWire offers (no udev here): listed",
       {},
       {usbThroughPipeWire},
       {"USB Camera"}},
      {"named on the command line: once, as named there",
       {"/dev/video4"},
       {usbThroughPipeWire},
       {"/dev/video4"}},
      {"two of one description: told apart by their node names",
       {},
       {published, twin},
       {"Test Camera (test-cam)", "Test Camera (test-cam-2)"}},
      {"an infrared one last",
       {},
       {infrared, published, kLaptop[2]},
       {"Integrated Camera: Integrated C", "Test Camera", "Integrated IR Camera"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(Names(CameraChoices(c.commandLine, c.nodes)), c.listed);
  }
  const std::vector<CameraChoice> choices = CameraChoices({}, {kLaptop[2], published});
  ASSERT_EQ(choices.size(), 2u);
  EXPECT_TRUE(choices[1].pipewire);
  EXPECT_FALSE(choices[1].device);
  EXPECT_EQ(choices[1].source, "test-cam");
  // Remembered by its node name, whatever its place in the graph.
  EXPECT_EQ(DefaultCamera(choices, "pipewire:test-cam"), 1);
}

// /dev numbers follow the order of plugging in; the choice follows the camera.
TEST(CameraChoices, TheRememberedCameraIsFoundUnderAnotherDeviceNumber) {
  std::vector<VideoNode> before = {kLaptop[2], kLaptop[4]};
  const std::vector<CameraChoice> first = CameraChoices({}, before);
  ASSERT_EQ(first[1].source, "/dev/video4");
  const std::string remembered = first[1].identity;

  std::vector<VideoNode> after = {kLaptop[4], kLaptop[2]};
  after[0].path = "/dev/video0";  // the USB camera, plugged in first this time
  after[1].path = "/dev/video2";
  const std::vector<CameraChoice> second = CameraChoices({}, after);
  const int shown = DefaultCamera(second, remembered);
  ASSERT_GE(shown, 0);
  EXPECT_EQ(second[shown].name, "USB Camera");
  EXPECT_EQ(second[shown].source, "/dev/video0");
  EXPECT_TRUE(second[shown].device);
}

// The largest picture of the camera's shape inside the middle of the window,
// centred, even on both sides: small and maximised windows, landscape and
// portrait cameras.
TEST(PictureFit, KeepsTheShapeCentredWithEvenSides) {
  const struct {
    cv::Size source;
    cv::Rect area;
    cv::Rect fitted;
  } cases[] = {
      {{640, 480}, {192, 108, 1536, 848}, {395, 108, 1130, 848}},   // 4:3, maximised
      {{1280, 720}, {192, 108, 1536, 848}, {207, 108, 1506, 848}},  // 16:9, maximised
      {{480, 640}, {192, 108, 1536, 848}, {642, 108, 636, 848}},    // portrait, maximised
      {{640, 480}, {60, 40, 480, 320}, {87, 40, 426, 320}},         // 4:3, small
      {{1920, 1080}, {60, 40, 480, 320}, {60, 65, 480, 270}},       // 16:9, small: full width
      {{720, 1280}, {60, 40, 480, 320}, {210, 40, 180, 320}},       // portrait, small
      {{320, 240}, {0, 0, 320, 240}, {0, 0, 320, 240}},             // the same shape: all of it
      {{321, 241}, {0, 0, 321, 241}, {0, 0, 320, 240}},             // odd sides made even
      {{640, 480}, {0, 0, 0, 0}, {}},
      {{0, 0}, {0, 0, 640, 480}, {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::PrintToString(c.source) + " in " + testing::PrintToString(c.area));
    const cv::Rect fitted = FitCentred(c.source, c.area);
    EXPECT_EQ(fitted, c.fitted);
    if (fitted.empty()) continue;
    EXPECT_EQ(fitted.width % 2, 0);
    EXPECT_EQ(fitted.height % 2, 0);
    EXPECT_NEAR(double(fitted.width) / fitted.height, double(c.source.width) / c.source.height, 0.01);
  }
}

// A recording keeps its size: a picture of another shape goes inside it,
// centred on black, and a grey one reaches the writer in colour.
TEST(PictureFit, APictureOfAnotherShapeGoesInsideTheRecording) {
  cv::Mat wide(90, 160, CV_8UC1, cv::Scalar(200));
  const cv::Mat fitted = FitInside(AsColour(wide), cv::Size(120, 120));
  ASSERT_EQ(fitted.size(), cv::Size(120, 120));
  ASSERT_EQ(fitted.type(), CV_8UC3);
  EXPECT_EQ(fitted.at<cv::Vec3b>(0, 60), cv::Vec3b(0, 0, 0));       // the bar above
  EXPECT_EQ(fitted.at<cv::Vec3b>(119, 60), cv::Vec3b(0, 0, 0));     // and below
  EXPECT_EQ(fitted.at<cv::Vec3b>(60, 60), cv::Vec3b(200, 200, 200));  // the picture, 120x66 in the middle
  EXPECT_EQ(fitted.at<cv::Vec3b>(28, 0), cv::Vec3b(200, 200, 200));
  EXPECT_EQ(fitted.at<cv::Vec3b>(25, 0), cv::Vec3b(0, 0, 0));
  const cv::Mat same(120, 120, CV_8UC3);
  EXPECT_EQ(FitInside(same, same.size()).data, same.data);
}

// A live picture shrunk for the window or the recording keeps its thin
// lines (a filter's strokes a pixel wide) as an even grey, where sampling
// would keep some and lose others; one that grows is not averaged.
TEST(PictureFit, AShrunkPictureKeepsItsThinLines) {
  cv::Mat lines(40, 400, CV_8UC3, cv::Scalar::all(0));
  for (int x = 0; x < lines.cols; x += 4) lines.col(x).setTo(cv::Scalar::all(255));
  const cv::Mat shrunk = ScaleForView(lines, {97, 10});
  ASSERT_EQ(shrunk.size(), cv::Size(97, 10));
  double low, high;
  cv::minMaxLoc(shrunk.reshape(1), &low, &high);
  EXPECT_LT(high - low, 60) << "lines sampled away";
  EXPECT_NEAR(cv::mean(shrunk)[0], 255 / 4.0, 4.0);
  const cv::Mat grown = ScaleForView(lines, {800, 80});
  EXPECT_EQ(grown.size(), cv::Size(800, 80));
  EXPECT_EQ(ScaleForView(lines, lines.size()).data, lines.data);
}
