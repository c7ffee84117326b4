// The window keeps a photo's depth, grey and transparency: "Save" with
// nothing applied writes the samples as they were, an effect keeps the
// alpha beside its colour, and the view shows transparent pixels over a
// checkerboard, never the colour they hide.
#include <QComboBox>
#include <QTest>
#include <functional>
#include <set>
#include <opencv2/imgcodecs.hpp>
#include <opencv2/imgproc.hpp>

#include "app/resource.h"
#include "tests/app/main_window_fixture.h"
#include "tests/support/same_bytes.h"

using testing_support::MessageBoxRecorder;

namespace {

bool Same(const cv::Mat& a, const cv::Mat& b) {
  return a.size() == b.size() && a.type() == b.type() && cv::norm(a, b, cv::NORM_INF) == 0;
}

cv::Mat Noise(int type) {
  cv::Mat image(120, 160, type);
  cv::randu(image, 0, CV_MAT_DEPTH(type) == CV_16U ? 65536 : 256);
  return image;
}

cv::Mat Alpha(const cv::Mat& image) {
  cv::Mat alpha;
  cv::extractChannel(image, alpha, image.channels() - 1);
  return alpha;
}

}  // namespace

TEST_F(MainWindowTest, SavingWithNothingAppliedKeepsTheSamplesAsTheyWere) {
  const struct {
    const char* file;
    int type;
  } kPhotos[] = {{"rgba.png", CV_8UC4},    {"deep.png", CV_16UC3}, {"grey.png", CV_8UC1},
                 {"grey16.png", CV_16UC1}, {"rgba.webp", CV_8UC4}, {"deep.tif", CV_16UC4}};
  for (const auto& p : kPhotos) {
    const cv::Mat photo = Noise(p.type);
    const std::string path = Path(p.file);
    ASSERT_TRUE(cv::imwrite(path, photo, {cv::IMWRITE_WEBP_QUALITY, 101}));
    // As stored: a lossless WebP clears the colour under transparent pixels.
    const cv::Mat stored = cv::imread(path, cv::IMREAD_UNCHANGED);
    MessageBoxRecorder boxes;
    Run([&] {
      OpenThroughDialog(path);
      dlg.OnSave();
    });
    EXPECT_TRUE(boxes.texts.empty()) << p.file << ": " << boxes.texts.front();
    EXPECT_TRUE(Same(cv::imread(path, cv::IMREAD_UNCHANGED), stored)) << p.file;
  }
}

// "Nostalgic" from the "Filter:" list and "Face Orlena" change the colour;
// the alpha is saved as it was, by "Save" and "Save As" into another format
// that holds it.
TEST_F(MainWindowTest, AnEffectKeepsTheAlphaOfTheSavedPhoto) {
  const cv::Mat photo = Noise(CV_8UC4);
  const std::string path = WritePhoto("rgba.png", photo);
  Run([&] {
    OpenThroughDialog(path);
    qobject_cast<QComboBox*>(dlg.GetDlgItem(IDC_FILTER)->m_hWnd)->setCurrentIndex(3);
    dlg.OnFilterSelChange();
    dlg.OnSmoothSkin();
    dlg.OnSave();
  });
  const cv::Mat saved = cv::imread(path, cv::IMREAD_UNCHANGED);
  ASSERT_EQ(saved.type(), CV_8UC4);
  EXPECT_TRUE(Same(Alpha(saved), Alpha(photo)));
  cv::Mat colour, savedColour;
  cv::cvtColor(photo, colour, cv::COLOR_BGRA2BGR);
  cv::cvtColor(saved, savedColour, cv::COLOR_BGRA2BGR);
  EXPECT_FALSE(Same(savedColour, colour)) << "the effects changed the colour";

  const std::string tiff = Path("rgba.tif");
  testing_support::ChooseFileInNextDialog(tiff);
  Run([&] { dlg.OnSaveAs(); });
  const cv::Mat asTiff = cv::imread(tiff, cv::IMREAD_UNCHANGED);
  ASSERT_EQ(asTiff.type(), CV_8UC4);
  EXPECT_TRUE(Same(asTiff, saved));
}

// Red hidden under the transparent half never shows: there the view shows
// the checkerboard's grey and white, fitted and at 100 %.
TEST_F(MainWindowTest, TheViewShowsTransparencyOverACheckerboard) {
  cv::Mat photo(600, 800, CV_8UC4, cv::Scalar(0, 0, 255, 0));
  photo(cv::Rect(0, 0, 400, 600)).setTo(cv::Scalar(255, 0, 0, 255));
  const std::string path = WritePhoto("half.png", photo);
  const auto check = [&](const char* zoom, bool wholePhoto) {
    const cv::Mat shown = dlg.View().Shown();
    ASSERT_EQ(shown.type(), CV_8UC3) << zoom;
    std::set<int> greys;
    int reddish = 0;
    for (int y = 0; y < shown.rows; ++y)
      for (int x = 0; x < shown.cols; ++x) {
        const cv::Vec3b pixel = shown.at<cv::Vec3b>(y, x);
        if (pixel[2] > pixel[0]) ++reddish;
        if (pixel[0] == pixel[1] && pixel[1] == pixel[2]) greys.insert(pixel[0]);
      }
    EXPECT_EQ(reddish, 0) << zoom << ": the hidden red shows";
    if (wholePhoto) {
      EXPECT_EQ(greys, (std::set<int>{204, 255})) << zoom << ": the checkerboard";
      EXPECT_EQ(shown.at<cv::Vec3b>(0, 0), cv::Vec3b(255, 0, 0)) << zoom << ": the opaque half as it is";
    }
  };
  Run([&] {
    OpenThroughDialog(path);
    check("fitted", true);
    dlg.OnZoom100();
    check("100 %", false);
  });
}

// A turn or a mirror moves the alpha and the 16-bit samples with the
// colour, and a crop keeps their part: a square photo keeps its size
// through a turn, so nothing but the samples themselves shows it.
TEST_F(MainWindowTest, TurnsAndCropsMoveTheAlphaAndSamplesWithTheColour) {
  const cv::Rect kept(30, 50, 90, 70);
  const struct {
    const char* name;
    std::function<void(COrlenaDlg&)> edit;
    std::function<cv::Mat(const cv::Mat&)> expected;
  } kEdits[] = {
      {"flip", [](COrlenaDlg& d) { d.OnFlip(); },
       [](const cv::Mat& m) { cv::Mat out; cv::flip(m, out, 1); return out; }},
      {"rotate right", [](COrlenaDlg& d) { d.OnRotateRight(); },
       [](const cv::Mat& m) { cv::Mat out; cv::rotate(m, out, cv::ROTATE_90_CLOCKWISE); return out; }},
      {"crop",
       [&](COrlenaDlg& d) {
         d.OnCrop();
         d.Crop().SetRect(kept);
         QTest::keyClick(d.Crop().Overlay(), Qt::Key_Return);
       },
       [&](const cv::Mat& m) { return m(kept).clone(); }},
  };
  for (int type : {CV_8UC4, CV_16UC4}) {
    cv::Mat photo(160, 160, type);
    cv::randu(photo, 0, CV_MAT_DEPTH(type) == CV_16U ? 65536 : 256);
    for (const auto& e : kEdits) {
      const std::string path = WritePhoto("square.png", photo);
      MessageBoxRecorder boxes;
      Run([&] {
        OpenThroughDialog(path);
        e.edit(dlg);
        dlg.OnSave();
      });
      EXPECT_TRUE(boxes.texts.empty()) << e.name << ": " << boxes.texts.front();
      const cv::Mat saved = cv::imread(path, cv::IMREAD_UNCHANGED);
      EXPECT_TRUE(Same(saved, e.expected(photo))) << e.name << " of type " << type;
    }
  }
}
