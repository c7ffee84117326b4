// "Skin only" on live pictures: the face found in the background and then
// followed from frame to frame, its skin smoothed, its eyes and lips kept.
#include <chrono>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

#include <gtest/gtest.h>
#include <opencv2/imgcodecs.hpp>
#include <opencv2/imgproc.hpp>

#include "camera/live_effects.h"
#include "effect_table/face_landmarks_effect.h"
#include "effects/smooth_skin.h"

namespace {

cv::Mat Photo(const char* name) {
  cv::Mat photo = cv::imread(std::string(ORLENA_TEST_DATA) + "/" + name, cv::IMREAD_COLOR);
  EXPECT_FALSE(photo.empty()) << name;
  return photo;
}

// The portrait moved by (dx, dy), the edge it leaves filled in, as a camera
// sees a head that moves.
cv::Mat Moved(const cv::Mat& photo, double dx, double dy) {
  cv::Mat moved;
  const cv::Mat shift = (cv::Mat_<double>(2, 3) << 1, 0, dx, 0, 1, dy);
  cv::warpAffine(photo, moved, shift, photo.size(), cv::INTER_LINEAR, cv::BORDER_REPLICATE);
  return moved;
}

// Frames go on until the picture shown differs from the frame, as a
// camera's do until the search in the background has found the face.
// False when none did within the timeout.
bool ShowsUntilSmoothed(const LiveEffects& live, const cv::Mat& frame, cv::Mat* shown) {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
  while (std::chrono::steady_clock::now() < deadline) {
    *shown = live.Apply(frame);
    if (cv::norm(*shown, frame, cv::NORM_INF) > 0) return true;
  }
  return false;
}

// The eyes, the brows and the lips, each the box of its landmarks in the
// still photo; and a square of each cheek, amid the jaw's side, the nose's
// wing and the lower lid.
struct Regions {
  std::vector<cv::Rect> kept, cheeks;
};

Regions RegionsOf(const cv::Mat& photo) {
  const std::vector<cv::Point2f> p = fx::LandmarksOrRefusal(photo);
  Regions r;
  for (const auto& [first, last] : {std::pair{36, 41}, std::pair{42, 47}, std::pair{17, 21}, std::pair{22, 26},
                                    std::pair{48, 59}})
    r.kept.push_back(cv::boundingRect(std::vector<cv::Point2f>(p.begin() + first, p.begin() + last + 1)));
  for (const auto& [jaw, wing, lid] : {std::tuple{2, 31, 41}, std::tuple{14, 35, 46}}) {
    const cv::Point2f c = (p[jaw] + p[wing] + p[lid]) / 3.0f;
    r.cheeks.push_back(cv::Rect(cvRound(c.x) - 6, cvRound(c.y) - 6, 12, 12));
  }
  return r;
}

void ExpectSkinOnly(const cv::Mat& frame, const cv::Mat& shown, const Regions& regions, cv::Point at) {
  const cv::Mat everywhere = fx::SmoothedSkin(frame);
  for (const cv::Rect& kept : regions.kept) {
    const cv::Rect r = kept + at;
    EXPECT_GE(cv::PSNR(frame(r), shown(r)), 38.0) << r;
  }
  for (const cv::Rect& cheek : regions.cheeks) {
    const cv::Rect r = cheek + at;
    EXPECT_GE(cv::PSNR(shown(r), everywhere(r)), 40.0) << r;
  }
}

TEST(LiveSkinOnly, SmoothsTheFaceFoundAndFollowsItAsItMoves) {
  const cv::Mat photo = Photo("mona.png");
  ASSERT_FALSE(photo.empty());
  LiveEffects live;
  live.smooth = true;
  live.skinOnly = true;
  const Regions regions = RegionsOf(photo);
  cv::Mat shown;
  ASSERT_TRUE(ShowsUntilSmoothed(live, photo, &shown));
  ExpectSkinOnly(photo, shown, regions, {0, 0});
  // Two pixels a frame to the right and one down, for twenty frames: more
  // than the searches between them would follow on their own.
  cv::Mat frame;
  for (int i = 1; i <= 20; ++i) {
    frame = Moved(photo, 2 * i, i);
    shown = live.Apply(frame);
  }
  ExpectSkinOnly(frame, shown, regions, {40, 20});
}

TEST(LiveSkinOnly, LeavesAPictureWithoutAFaceAsItIs) {
  const cv::Mat baboon = Photo("baboon.jpg");
  ASSERT_FALSE(baboon.empty());
  LiveEffects live;
  live.smooth = true;
  live.skinOnly = true;
  for (int i = 0; i < 12; ++i) EXPECT_EQ(cv::norm(live.Apply(baboon), baboon, cv::NORM_INF), 0) << i;
  // Without "Face Orlena" nothing is smoothed, face or not.
  LiveEffects off;
  off.skinOnly = true;
  const cv::Mat mona = Photo("mona.png");
  EXPECT_EQ(cv::norm(off.Apply(mona), mona, cv::NORM_INF), 0);
}

}  // namespace
