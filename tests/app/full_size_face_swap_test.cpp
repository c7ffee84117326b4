// The face swap in "Save": made again at the photo's size from the faces the
// window found, the donor warped at its own resolution, so that the saved
// face is as sharp as orlena-fx makes it, while the window shows what it
// always showed.
#include <QPushButton>
#include <iostream>
#include <opencv2/imgcodecs.hpp>
#include <opencv2/imgproc.hpp>
#include <sstream>
#include <string>

#include "app/resource.h"
#include "face/face_swap.h"
#include "face/landmarks.h"
#include "tests/app/main_window_fixture.h"

using testing_support::ChooseFileInNextDialog;

namespace {

bool Same(const cv::Mat& a, const cv::Mat& b) {
  return a.size() == b.size() && a.type() == b.type() && cv::norm(a, b, cv::NORM_INF) == 0;
}

// A test photo enlarged to `size` with detail that only the large photo
// has: a sensor's grain of `grain` levels, and lines of print a few pixels
// high in `print` (in the 512-pixel-wide photo's pixels), on the cheek for
// the donor.
cv::Mat EnlargedWithDetail(const char* name, cv::Size size, cv::Rect print, double grain) {
  cv::Mat photo;
  cv::resize(cv::imread(std::string(ORLENA_TEST_DATA) + "/" + name, cv::IMREAD_COLOR), photo, size, 0, 0,
             cv::INTER_CUBIC);
  const double scale = static_cast<double>(size.width) / 512.0;
  const cv::Rect at(cv::Point(print.tl() * scale), cv::Point(print.br() * scale));
  for (int y = at.y + 12; y < at.y + at.height; y += 12)
    cv::putText(photo, "fine print 0123456789", cv::Point(at.x, y), cv::FONT_HERSHEY_PLAIN, 0.7,
                cv::Scalar(70, 60, 90), 1, cv::LINE_AA);
  cv::Mat noise(size, CV_16SC3);
  cv::RNG(7).fill(noise, cv::RNG::NORMAL, 0, grain);
  cv::add(photo, noise, photo, cv::noArray(), CV_8UC3);
  return photo;
}

// The Laplacian's energy of a picture's grey inside `mask`: how much fine
// detail is left there.
double DetailInside(const cv::Mat& picture, const cv::Mat& mask) {
  cv::Mat grey, laplacian;
  cv::cvtColor(picture, grey, cv::COLOR_BGR2GRAY);
  cv::Laplacian(grey, laplacian, CV_32F);
  return cv::mean(laplacian.mul(laplacian), mask)[0];
}

// The swapped face's hull where `outcome` put it, shrunk off the seam,
// where both blends meet the photo.
cv::Mat InsideTheFace(const face::FaceSwapOutcome& outcome) {
  std::vector<cv::Point2f> hull;
  cv::convexHull(outcome.targetLandmarks, hull);
  cv::Mat mask = cv::Mat::zeros(outcome.image.size(), CV_8UC1);
  cv::fillConvexPoly(mask, std::vector<cv::Point>(hull.begin(), hull.end()), cv::Scalar(255));
  const int seam = cv::boundingRect(hull).width / 20;
  cv::erode(mask, mask, cv::getStructuringElement(cv::MORPH_ELLIPSE, cv::Size(2 * seam + 1, 2 * seam + 1)));
  return mask;
}

}  // namespace

// A 3000 x 3000 photo with light grain and print beside the face, and a
// 2000 x 3024 donor with heavier grain and print on her cheek: the window
// shows the face swap as the face/ library makes it on the fitted picture,
// byte for byte, and "Save" writes a face with at least 0.8 of the detail
// that orlena-fx's swap of the photos themselves has. (Carried over from
// the fitted picture, the face kept 0.21 of it: the photo's own grain,
// hardly any of the donor's.)
TEST_F(MainWindowTest, TheSavedFaceSwapKeepsTheDonorsDetail) {
  const cv::Mat photo = EnlargedWithDetail("astronaut.png", cv::Size(3000, 3000), cv::Rect(20, 380, 120, 100), 2);
  const std::string path = WritePhoto("photo.bmp", photo);
  const std::string donor = WritePhoto(
      "donor.bmp", EnlargedWithDetail("mona.png", cv::Size(2000, 3024), cv::Rect(170, 230, 45, 30), 6));
  std::ostringstream quiet;
  Run([&] {
    OpenThroughDialog(path);
    const cv::Mat fitted = dlg.State().Working();
    ASSERT_LT(fitted.cols, photo.cols / 4) << "the photo must be fitted well below its size";
    ChooseFileInNextDialog(donor);
    qobject_cast<QPushButton*>(dlg.GetDlgItem(IDC_FACE_SWAP)->m_hWnd)->click();
    const face::FaceSwapOutcome shown = face::SwapFaceFromFile(fitted, donor, face::LandmarkModelPath(), quiet);
    ASSERT_EQ(shown.kind, face::FaceSwapOutcome::Swapped) << shown.message;
    EXPECT_TRUE(Same(dlg.State().Working(), shown.image)) << "the window's picture";
    dlg.OnSave();
  });
  const cv::Mat saved = cv::imread(path, cv::IMREAD_COLOR);
  ASSERT_EQ(saved.size(), photo.size());
  const face::FaceSwapOutcome reference = face::SwapFaceFromFile(photo, donor, face::LandmarkModelPath(), quiet);
  ASSERT_EQ(reference.kind, face::FaceSwapOutcome::Swapped) << reference.message;
  const cv::Mat inside = InsideTheFace(reference);
  const double kept = DetailInside(saved, inside) / DetailInside(reference.image, inside);
  std::cout << "detail inside the face: " << kept << " of orlena-fx's\n";
  EXPECT_GE(kept, 0.8);
}
