#include "face/poisson_clone.h"

#include <gtest/gtest.h>

#include <opencv2/imgproc.hpp>
#include <opencv2/photo.hpp>

#include "face_test_support.h"

namespace {

using face_test::ReadPhoto;
using face_test::SameBytes;

// A face-like ellipse as the mask, well inside a box of `size`.
cv::Mat EllipseMask(cv::Size size) {
  cv::Mat mask = cv::Mat::zeros(size, CV_8UC1);
  cv::ellipse(mask, cv::Point(size.width / 2, size.height / 2), cv::Size(size.width / 3, size.height / 3), 0, 0, 360,
              cv::Scalar(255), cv::FILLED);
  return mask;
}

// Against the library's clone of the same box (its mask's bounding box made
// the whole box by a pixel at two corners, as BlendDonorFace does), on boxes
// with sides the Fourier transform takes quickly and slowly, odd and even:
// the same to rounding, and the frame the box's own.
TEST(SeamlessCloneInPlace, GivesTheLibrarysCloneToRounding) {
  const cv::Mat astronaut = ReadPhoto("astronaut.png"), mona = ReadPhoto("mona.png");
  const cv::Size sizes[] = {{161, 129}, {203, 178}, {97, 240}};
  for (const cv::Size size : sizes) {
    SCOPED_TRACE(testing::Message() << size.width << "x" << size.height);
    const cv::Rect at(150, 60, size.width, size.height);
    const cv::Mat source = mona(cv::Rect(120, 120, size.width, size.height)).clone();
    cv::Mat mask = EllipseMask(size);
    mask.at<uchar>(0, 0) = 255;
    mask.at<uchar>(size.height - 1, size.width - 1) = 255;

    // The library takes a source of the destination's size and clears its
    // mask's outer frame, so both are given a frame of two pixels.
    const cv::Rect outer(at.x - 2, at.y - 2, size.width + 4, size.height + 4);
    cv::Mat wideSource = cv::Mat::zeros(outer.size(), CV_8UC3), wideMask = cv::Mat::zeros(outer.size(), CV_8UC1);
    source.copyTo(wideSource(cv::Rect(2, 2, size.width, size.height)));
    mask.copyTo(wideMask(cv::Rect(2, 2, size.width, size.height)));
    cv::Mat library;
    cv::seamlessClone(wideSource, astronaut, wideMask, cv::Point(at.x + size.width / 2, at.y + size.height / 2), library,
                      cv::NORMAL_CLONE);

    cv::Mat ours = astronaut.clone();
    cv::Mat box = ours(at);
    face::SeamlessCloneInPlace(source, mask, box);
    EXPECT_LE(cv::norm(ours, library, cv::NORM_INF), 1.0);
    EXPECT_GE(cv::PSNR(ours, library), 55.0);
    // Outside the box's inner pixels, the photo as it was.
    cv::Mat changed;
    cv::cvtColor(ours != astronaut, changed, cv::COLOR_BGR2GRAY);
    changed(cv::Rect(at.x + 1, at.y + 1, at.width - 2, at.height - 2)) = 0;
    EXPECT_EQ(cv::countNonZero(changed), 0);
  }
}

// Where the source is the box itself, its gradients are the box's and the
// solve gives the box back, byte for byte.
TEST(SeamlessCloneInPlace, OfTheBoxItselfLeavesItAsItWas) {
  const cv::Mat photo = ReadPhoto("baboon.jpg");
  cv::Mat box = photo(cv::Rect(100, 80, 211, 187)).clone();
  const cv::Mat before = box.clone();
  face::SeamlessCloneInPlace(before, EllipseMask(box.size()), box);
  EXPECT_TRUE(SameBytes(box, before));
}

}  // namespace
