// The effects that the filter and smoothing tests do not already run on the
// odd shapes: oil painting at every brush size, the mosaic and its brush, and
// smoothing and the mosaic on the one-channel images that Sketch and Comic
// Strip leave in the window. Sizes are checked here; the sanitizer build
// checks that nothing reads or writes outside the images.
#include <gtest/gtest.h>

#include <opencv2/core.hpp>

#include "effect_table/effect_table.h"
#include "effects/mosaic.h"
#include "effects/oil_paint.h"
#include "effects/smooth_skin.h"
#include "tests/effects/effect_test_images.h"

namespace {

// The mosaic with a brush stroke at each corner, x == cols and y == rows
// included, as the window's brush paints it.
void MosaicAndStrokes(const cv::Mat& image) {
  cv::Mat tiles;
  fx::MakeMosaic(image, tiles, 20);
  ASSERT_EQ(tiles.size(), image.size());
  ASSERT_EQ(tiles.type(), image.type());
  cv::Mat canvas = image.clone();
  for (const cv::Point& p : {cv::Point(0, 0), cv::Point(image.cols, 0), cv::Point(0, image.rows),
                             cv::Point(image.cols, image.rows), cv::Point(image.cols / 2, image.rows / 2)})
    fx::PaintMosaic(canvas, tiles, fx::MosaicBrushRect(p.x, p.y, image.cols, image.rows, 20));
  EXPECT_EQ(canvas.size(), image.size());
}

}  // namespace

TEST(OddShapes, OilPaintAtEveryBrushSize) {
  for (const cv::Size& size : fxtest::OddShapes()) {
    const cv::Mat photo = fxtest::RandomImage(size.height, size.width, CV_8UC3, 7);
    for (int brush = 1; brush <= 8; ++brush) {
      const cv::Mat oil = fx::OilPaint(photo, brush);
      EXPECT_EQ(oil.size(), size) << size << " brush " << brush;
      EXPECT_EQ(oil.type(), CV_8UC3);
    }
  }
}

TEST(OddShapes, MosaicAndItsBrush) {
  for (const cv::Size& size : fxtest::OddShapes()) {
    SCOPED_TRACE(testing::PrintToString(size));
    MosaicAndStrokes(fxtest::RandomImage(size.height, size.width, CV_8UC3, 9));
  }
}

TEST(OddShapes, SmoothingAndMosaicAfterTheOneChannelFilters) {
  for (const cv::Size& size : fxtest::OddShapes()) {
    const cv::Mat photo = fxtest::RandomImage(size.height, size.width, CV_8UC3, 11);
    for (const fx::Effect* filter : fx::FilterListEffects()) {
      cv::Mat grey = filter->run(photo, {});
      if (grey.channels() != 1) continue;
      SCOPED_TRACE(std::string(filter->listItem) + " " + testing::PrintToString(size));
      fx::SmoothSkin(grey);
      EXPECT_EQ(grey.size(), size);
      EXPECT_EQ(grey.type(), CV_8UC1);
      MosaicAndStrokes(grey);
    }
  }
}
