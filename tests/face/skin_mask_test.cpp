// The skin's mask from the landmarks, and "Skin only" on real portraits:
// what it leaves sharp, what it smooths as "Face Orlena" does.
#include <cmath>
#include <stdexcept>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <opencv2/imgproc.hpp>

#include "effect_table/face_landmarks_effect.h"
#include "effect_table/skin_only.h"
#include "effects/smooth_skin.h"
#include "face/landmark_model.h"
#include "face/landmarks.h"
#include "face/skin_mask.h"
#include "face_test_support.h"

namespace {

using face_test::ReadPhoto;

std::vector<cv::Point2f> Part(const std::vector<cv::Point2f>& p, int first, int last) {
  return std::vector<cv::Point2f>(p.begin() + first, p.begin() + last + 1);
}

cv::Point2f Mean(const std::vector<cv::Point2f>& points) {
  cv::Point2f sum(0, 0);
  for (const cv::Point2f& q : points) sum += q;
  return sum / static_cast<float>(points.size());
}

double Psnr(const cv::Mat& a, const cv::Mat& b) { return cv::PSNR(a, b); }

// The mean change a result made to the photo over a region.
double MeanChange(const cv::Mat& photo, const cv::Mat& result, cv::Rect region) {
  cv::Mat diff;
  cv::absdiff(photo(region), result(region), diff);
  const cv::Scalar m = cv::mean(diff);
  return (m[0] + m[1] + m[2]) / 3;
}

// The weight the mask gives a point of the picture (0 outside its box).
int WeightAt(const face::SkinMask& mask, cv::Point2f at) {
  const cv::Point p(std::lround(at.x), std::lround(at.y));
  if (!mask.box.contains(p)) return 0;
  return mask.weight.at<uchar>(p - mask.box.tl());
}

struct Portrait {
  const char* file;
  friend std::ostream& operator<<(std::ostream& out, const Portrait& p) { return out << p.file; }
};

class SkinOnlyOnPortrait : public testing::TestWithParam<Portrait> {
 protected:
  void SetUp() override {
    photo = ReadPhoto(GetParam().file);
    ASSERT_FALSE(photo.empty());
    landmarks = fx::LandmarksOrRefusal(photo);
    ASSERT_EQ(landmarks.size(), 68u);
    result = fx::SmoothedSkinOnly(photo, landmarks);
    everywhere = fx::SmoothedSkin(photo);
    eyes = cv::norm(Mean(Part(landmarks, 42, 47)) - Mean(Part(landmarks, 36, 41)));
  }
  // The box around a part's landmarks, a little larger: lashes and the lip's border included.
  cv::Rect Around(int first, int last) const {
    const int grow = static_cast<int>(std::lround(0.05 * eyes));
    cv::Rect r = cv::boundingRect(Part(landmarks, first, last));
    r = cv::Rect(r.x - grow, r.y - grow, r.width + 2 * grow, r.height + 2 * grow);
    return r & cv::Rect(cv::Point(), photo.size());
  }
  // A square of the cheek: amid the jaw's side, the nose's wing and the
  // lower lid.
  cv::Rect Cheek(int jaw, int noseWing, int lid) const {
    const cv::Point2f centre = (landmarks[jaw] + landmarks[noseWing] + landmarks[lid]) / 3.0f;
    const int half = static_cast<int>(std::lround(0.12 * eyes));
    return cv::Rect(std::lround(centre.x) - half, std::lround(centre.y) - half, 2 * half, 2 * half);
  }

  cv::Mat photo, result, everywhere;
  std::vector<cv::Point2f> landmarks;
  double eyes = 0;
};

TEST_P(SkinOnlyOnPortrait, KeepsTheEyesBrowsAndLipsAsSharpAsThePhoto) {
  const struct {
    const char* what;
    int first, last;
  } parts[] = {{"right eye", 36, 41}, {"left eye", 42, 47}, {"right brow", 17, 21},
               {"left brow", 22, 26}, {"lips", 48, 59},     {"nostrils", 31, 35}};
  for (const auto& part : parts) {
    const cv::Rect box = Around(part.first, part.last);
    const double kept = Psnr(photo(box), result(box));
    EXPECT_GE(kept, 38.0) << part.what << " in " << box;
    // "Face Orlena" does change them: the measure sees the smoothing.
    EXPECT_LT(Psnr(photo(box), everywhere(box)), kept) << part.what;
  }
}

TEST_P(SkinOnlyOnPortrait, SmoothsTheCheeksAsFaceOrlenaDoes) {
  const struct {
    int jaw, wing, lid;
  } cheeks[] = {{2, 31, 41}, {14, 35, 46}};
  for (const auto& c : cheeks) {
    const cv::Rect cheek = Cheek(c.jaw, c.wing, c.lid);
    const double byFaceOrlena = MeanChange(photo, everywhere, cheek);
    ASSERT_GT(byFaceOrlena, 0.2) << "nothing to smooth in " << cheek;
    EXPECT_GE(MeanChange(photo, result, cheek), 0.95 * byFaceOrlena) << cheek;
    EXPECT_GE(Psnr(result(cheek), everywhere(cheek)), 45.0) << cheek;
  }
}

TEST_P(SkinOnlyOnPortrait, LeavesEverythingBeyondTheFaceAsItWas) {
  const face::SkinMask mask = face::MakeSkinMask(landmarks, photo.size());
  cv::Mat outside(photo.size(), CV_8UC1, cv::Scalar(255));
  outside(mask.box).setTo(0, mask.weight);
  cv::Mat diff;
  cv::absdiff(photo, result, diff);
  cv::cvtColor(diff, diff, cv::COLOR_BGR2GRAY);
  EXPECT_EQ(cv::countNonZero(diff & outside), 0);
  // And some of the face did change.
  EXPECT_GT(cv::countNonZero(diff), mask.box.area() / 10);
}

INSTANTIATE_TEST_SUITE_P(Fixtures, SkinOnlyOnPortrait, testing::Values(Portrait{"astronaut.png"}, Portrait{"mona.png"}),
                         [](const testing::TestParamInfo<Portrait>& info) {
                           std::string name = info.param.file;
                           return name.substr(0, name.find('.'));
                         });

// A face drawn by hand: 68 points on a plain oval, upright, about 100
// pixels between the eyes, in a picture of 400 x 500.
std::vector<cv::Point2f> DrawnFace(cv::Point2f centre = {200, 260}, double turn = 0) {
  std::vector<cv::Point2f> p(68);
  for (int i = 0; i <= 16; ++i) {  // the jaw, from the right ear round the chin to the left
    const double a = CV_PI * i / 16;
    p[i] = {static_cast<float>(-130 * std::cos(a)), static_cast<float>(150 * std::sin(a) - 10)};
  }
  for (int i = 0; i < 5; ++i) {
    p[17 + i] = {static_cast<float>(-100 + 16 * i), static_cast<float>(-70 - 6 * (i == 2))};
    p[22 + i] = {static_cast<float>(36 + 16 * i), static_cast<float>(-70 - 6 * (i == 2))};
  }
  for (int i = 0; i < 4; ++i) p[27 + i] = {0, static_cast<float>(-50 + 15 * i)};
  for (int i = 0; i < 5; ++i) p[31 + i] = {static_cast<float>(-20 + 10 * i), 20};
  const auto eye = [&](int first, float cx) {
    const float dx[] = {-20, -8, 8, 20, 8, -8}, dy[] = {0, -8, -8, 0, 6, 6};
    for (int i = 0; i < 6; ++i) p[first + i] = {cx + dx[i], -40 + dy[i]};
  };
  eye(36, -50);
  eye(42, 50);
  for (int i = 0; i < 12; ++i) {
    const double a = 2 * CV_PI * i / 12;
    p[48 + i] = {static_cast<float>(-40 * std::cos(a)), static_cast<float>(70 - 14 * std::sin(a))};
  }
  for (int i = 0; i < 8; ++i) {
    const double a = 2 * CV_PI * i / 8;
    p[60 + i] = {static_cast<float>(-30 * std::cos(a)), static_cast<float>(70 - 5 * std::sin(a))};
  }
  const float c = static_cast<float>(std::cos(turn)), s = static_cast<float>(std::sin(turn));
  for (cv::Point2f& q : p) q = centre + cv::Point2f(c * q.x - s * q.y, s * q.x + c * q.y);
  return p;
}

TEST(SkinMask, CutsOutEachFeatureAndFadesInAtEveryEdge) {
  const std::vector<cv::Point2f> p = DrawnFace();
  const face::SkinMask mask = face::MakeSkinMask(p, {400, 500});
  ASSERT_FALSE(mask.box.empty());
  ASSERT_EQ(mask.weight.type(), CV_8UC1);
  ASSERT_EQ(mask.weight.size(), mask.box.size());
  // Every landmark of the eyes, brows, lips and nose's lower end is kept as the photo.
  for (int i = 17; i < 68; ++i)
    if (i < 27 || i > 29) {
      EXPECT_EQ(WeightAt(mask, p[i]), 0) << "point " << i;
    }
  // Full weight on the cheeks and the forehead above the brows.
  EXPECT_EQ(WeightAt(mask, {120, 300}), 255);
  EXPECT_EQ(WeightAt(mask, {280, 300}), 255);
  EXPECT_EQ(WeightAt(mask, {200, 170}), 255);
  // The forehead stops short of the top of the head.
  EXPECT_EQ(WeightAt(mask, {200, 100}), 0);
  // Feathered: weights between 0 and 255 along the way from a cheek into an eye.
  int between = 0;
  for (float y = 300; y > p[40].y; --y) {
    const int w = WeightAt(mask, {p[40].x, y});
    between += w > 0 && w < 255;
  }
  EXPECT_GE(between, 3);
}

TEST(SkinMask, FollowsATiltedHeadAndStaysInsideThePicture) {
  // Turned a quarter to the right and half off the picture's left edge.
  const std::vector<cv::Point2f> p = DrawnFace({40, 250}, CV_PI / 2);
  const face::SkinMask mask = face::MakeSkinMask(p, {400, 500});
  EXPECT_EQ(mask.box & cv::Rect(0, 0, 400, 500), mask.box);
  EXPECT_EQ(mask.box.x, 0);
  // The forehead is now to the right of the brows (the face's "up").
  EXPECT_EQ(WeightAt(mask, {40 + 90, 250}), 255);
  EXPECT_EQ(WeightAt(mask, {40 + 160, 250}), 0);
  for (int i = 36; i < 48; ++i) EXPECT_EQ(WeightAt(mask, p[i]), 0) << "point " << i;
}

TEST(SkinMask, OfAFaceOffThePictureIsEmptyAndOfTooFewPointsThrows) {
  EXPECT_TRUE(face::MakeSkinMask(DrawnFace({-800, -800}), {400, 500}).box.empty());
  EXPECT_THROW(face::MakeSkinMask(std::vector<cv::Point2f>(5), {400, 500}), std::invalid_argument);
}

}  // namespace
