// A face followed from frame to frame stays followed when the background
// search for it finishes late, as it does on a busy machine: the face it
// found is where the face was in the frame it searched, and has moved on.
#include <chrono>
#include <future>
#include <thread>

#include <gtest/gtest.h>
#include <opencv2/imgproc.hpp>

#include "face/live_face_tracker.h"
#include "tests/face/face_test_support.h"

namespace {

cv::Mat Moved(const cv::Mat& photo, double dx, double dy) {
  cv::Mat moved;
  const cv::Mat shift = (cv::Mat_<double>(2, 3) << 1, 0, dx, 0, 1, dy);
  cv::warpAffine(photo, moved, shift, photo.size(), cv::INTER_LINEAR, cv::BORDER_REPLICATE);
  return moved;
}

cv::Point2f Centre(const std::vector<cv::Point2f>& points) {
  cv::Point2f sum(0, 0);
  for (const cv::Point2f& p : points) sum += p;
  return sum / static_cast<float>(points.size());
}

// Calls `step` until `done`, for at most a minute.
template <typename Step, typename Done>
bool Until(Step step, Done done) {
  const auto end = std::chrono::steady_clock::now() + std::chrono::minutes(1);
  while (!done()) {
    if (std::chrono::steady_clock::now() > end) return false;
    step();
  }
  return true;
}

TEST(LiveFaceTracker, ASearchThatEndsLateDoesNotPullTheFaceBack) {
  const cv::Mat photo = face_test::ReadPhoto("mona.png");
  face::LiveFaceTracker tracker(face_test::ModelPath());
  std::vector<cv::Point2f> points;
  ASSERT_TRUE(Until([&] { points = tracker.Track(photo); }, [&] { return !points.empty(); }));
  const cv::Point2f start = Centre(points);

  // Every search from now on is held until released (or until the promise
  // goes, first of all at the end of the test, so the tracker can end); one
  // started already is let finish first, however slow the machine.
  std::promise<void> release;
  std::shared_future<void> released = release.get_future().share();
  ASSERT_TRUE(Until([] { std::this_thread::yield(); }, [&] { return !tracker.Searching(); }));
  tracker.SetSearchGate([released] { released.wait(); });
  ASSERT_FALSE(tracker.Track(photo).empty());

  // The face moves 4 pixels right and 2 down a frame, for twenty frames,
  // while the next search waits.
  cv::Mat frame;
  for (int i = 1; i <= 20; ++i) {
    frame = Moved(photo, 4 * i, 2 * i);
    points = tracker.Track(frame);
    ASSERT_FALSE(points.empty()) << "frame " << i;
  }
  ASSERT_TRUE(tracker.Searching()) << "a search was held through the frames";
  release.set_value();
  ASSERT_TRUE(Until([] { std::this_thread::yield(); }, [&] { return !tracker.Searching(); }));

  // The next frame takes the search's face: still on the face as it is now.
  points = tracker.Track(frame);
  ASSERT_FALSE(points.empty());
  const cv::Point2f moved = Centre(points) - start;
  EXPECT_NEAR(moved.x, 80, 3);
  EXPECT_NEAR(moved.y, 40, 3);
}

}  // namespace
