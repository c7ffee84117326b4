// A still taken with a live filter looks in the main window, and in the
// saved file, as the live picture looked at the moment of the take.
#include <gtest/gtest.h>

#include <cstdio>
#include <opencv2/imgcodecs.hpp>
#include <opencv2/imgproc.hpp>
#include <opencv2/videoio.hpp>

#include "camera/camera_resource.h"
#include "camera/picture_fit.h"
#include "effect_table/effect_table.h"
#include "tests/camera/camera_fixture.h"
#include "tests/support/modal.h"

using testing_support::WaitUntil;

namespace {

// A camera that shows one picture for 30 s (the window reads one a tick):
// a crop of the baboon, whose fur and eyes give every filter lines to draw.
std::string StillCamera(const QTemporaryDir& dir, cv::Size size) {
  const cv::Mat photo = cv::imread(std::string(ORLENA_TEST_DATA) + "/baboon.jpg");
  cv::Mat frame;
  cv::resize(photo(cv::Rect(0, 112, 512, 288)), frame, size, 0, 0, cv::INTER_AREA);
  return WriteStillVideo(dir.path().toStdString() + "/camera-" + std::to_string(size.width) + ".avi", frame);
}

// What the camera gives once it is steady: the decoder's first one or two
// frames of a Motion-JPEG file differ from the rest by a few levels.
cv::Mat SteadyFrame(const std::string& video) {
  cv::VideoCapture capture(video, cv::CAP_FFMPEG);
  cv::Mat frame;
  for (int i = 0; i < 5; ++i) capture.read(frame);
  return frame;
}

// How alike `picture` looks to `live`, in dB: the PSNR of `picture`
// brought to `live`'s size (shrunk by area, enlarged linearly) against it,
// both seen through a blur of two live pixels. A main window's picture of
// half the live size shows nothing finer, and lines a pixel wide moved by
// half a pixel are the same look; lines of another weight are not.
double LookDb(const cv::Mat& picture, const cv::Mat& live) {
  cv::Mat scaled;
  const bool shrinks = picture.cols > live.cols || picture.rows > live.rows;
  cv::resize(picture, scaled, live.size(), 0, 0, shrinks ? cv::INTER_AREA : cv::INTER_LINEAR);
  if (scaled.type() != live.type()) return 0;
  cv::Mat a, b;
  cv::GaussianBlur(scaled, a, {0, 0}, 2.0);
  cv::GaussianBlur(live, b, {0, 0}, 2.0);
  return cv::PSNR(a, b);
}

// Where the look counts as the live one's. Every filter, run where the
// live one ran, reaches 39 dB or more here; run at the main window's own
// scale instead, Cartoon stays at 12 to 15 dB, Neon 11 to 18, Ghost 23 to
// 28, Sketch 29 to 37, Relief and Carving 31 to 38 and Magic Mirror 37
// with the small camera.
constexpr double kSameLookDb = 38.0;

// The two ways the scales part: a camera smaller than the main window's
// picture area, which keeps its size there while the live picture enlarges
// it; and a main window's picture area larger than the live one (a camera
// window made small), which enlarges the picture beyond the live size.
struct Scales {
  const char* what;
  cv::Size camera;
  cv::Size mainArea;  // empty: the main window's own
};
const Scales kScales[] = {
    {"small camera", {320, 180}, {}},
    {"large main picture", {1280, 720}, {1000, 750}},
};

class StillLookTest : public CameraTest, public ::testing::WithParamInterface<const fx::Effect*> {
 protected:
  QTemporaryDir videos;
};

std::string RowName(const ::testing::TestParamInfo<const fx::Effect*>& info) {
  std::string name = info.param->cliName;
  for (char& c : name)
    if (c == '-') c = '_';
  return name;
}

}  // namespace

TEST_P(StillLookTest, AsSeenLiveInTheWindowAndTheSavedFile) {
  const fx::Effect* filter = GetParam();
  int item = 0;
  while (fx::FilterListEffects()[item] != filter) ++item;
  ++item;  // after "None"
  // A camera that stops before the test is done says so; the test fails
  // then, instead of waiting on the message.
  testing_support::MessageBoxRecorder boxes;
  testing_support::RunInDialog(main, [&] {
    for (const Scales& scales : kScales) {
      SCOPED_TRACE(scales.what);
      main.SetState(ImageState());  // nothing unsaved to ask about
      const std::string video = StillCamera(videos, scales.camera);
      const cv::Mat frame = SteadyFrame(video);
      camera().SetCameraSources({video});
      cv::Mat live;
      testing_support::WhenModal(camera(), [&] {
        ChooseItem(IDC_LIVE_FILTER, item);
        // The live picture: the filter on the camera's own frame, then
        // scaled to the picture area.
        const cv::Mat filtered = filter->run(frame, {});
        cv::Mat expected;
        const bool shown = WaitUntil(
            [&] {
              if (expected.size() != AreaSize()) expected = ScaleForView(filtered, AreaSize());
              const cv::Mat& picture = camera().m_matFrame;
              return picture.size() == expected.size() && picture.type() == expected.type() &&
                     cv::norm(picture, expected, cv::NORM_INF) == 0;
            },
            20000);
        EXPECT_TRUE(shown) << "the live picture never showed the filter";
        if (shown) live = camera().m_matFrame.clone();
        if (!scales.mainArea.empty()) {
          main.m_rcPicture.right = main.m_rcPicture.left + scales.mainArea.width;
          main.m_rcPicture.bottom = main.m_rcPicture.top + scales.mainArea.height;
        }
        Button(shown ? IDOK : IDCANCEL)->click();
      });
      main.OnCamera();
      if (live.empty()) continue;
      ASSERT_EQ(main.State().Photo().size(), scales.camera);
      EXPECT_EQ(main.State().FilterIndex(), item);
      EXPECT_EQ(main.m_comboFilter.GetCurSel(), item);
      // "Save" writes it at the camera's size, rendered from the camera's frame.
      const cv::Mat saved = main.State().RenderForSave();
      EXPECT_EQ(saved.size(), scales.camera);
      const double window = LookDb(main.State().Working(), live);
      const double file = LookDb(saved, live);
      EXPECT_GE(window, kSameLookDb) << "the main window's picture";
      EXPECT_GE(file, kSameLookDb) << "the saved picture";
      std::printf("[ look     ] %-12s %-18s live %dx%d, window %dx%d: window %.1f dB, file %.1f dB\n",
                  filter->listItem, scales.what, live.cols, live.rows, main.State().Working().cols,
                  main.State().Working().rows, window, file);
      std::fflush(stdout);
      // One step: undo gives the plain picture back.
      main.OnUndo();
      EXPECT_EQ(main.State().FilterIndex(), 0);
      EXPECT_EQ(cv::norm(main.State().Working(), main.State().FilterBase(), cv::NORM_INF), 0);
    }
  });
  EXPECT_TRUE(boxes.texts.empty()) << boxes.texts.front();
}

INSTANTIATE_TEST_SUITE_P(EveryFilter, StillLookTest, ::testing::ValuesIn(fx::FilterListEffects()), RowName);
