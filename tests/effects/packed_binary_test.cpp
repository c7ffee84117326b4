/*
 * Packs random one-channel maps to one bit per pixel and unpacks them, whole and in part.
 */
#include <gtest/gtest.h>
#include <opencv2/core.hpp>

#include "effect_test_images.h"
#include "effects/packed_binary.h"

namespace {

// Widths on either side of whole bytes; any nonzero byte reads back as 255.
TEST(PackedBinary, RowsReadBackAsPacked) {
  for (int cols : {1, 7, 8, 9, 16, 23, 64, 1001}) {
    cv::Mat map = fxtest::RandomImage(37, cols, CV_8UC1, cols);
    // Leaves zeros beside values from 128 to 255, so most set pixels differ from the 255 they read
    // back as.
    map.setTo(0, map < 128);
    const cv::Mat packed = fx::PackBinary(map);
    ASSERT_EQ(packed.cols, (cols + 7) / 8);
    cv::Mat all, some;
    fx::UnpackBinaryRows(packed, cols, 0, map.rows, all);
    EXPECT_EQ(fxtest::FirstDifference(all, (map != 0)), "") << cols;
    fx::UnpackBinaryRows(packed, cols, 5, 9, some);
    EXPECT_EQ(fxtest::FirstDifference(some, all.rowRange(5, 9).clone()), "") << cols;
  }
}

}  // namespace
