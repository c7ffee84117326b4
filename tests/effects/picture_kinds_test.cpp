// The effects outside the filter list refuse, at their entry, picture kinds
// they would misread by hand, as the library's own functions do: no read
// past a row, and an image smoothed in place is left as it was. (The filters'
// rows say which kinds they take; filter_contract_test.cpp holds them to it.)
#include <functional>
#include <vector>

#include <gtest/gtest.h>

#include "effect_test_images.h"
#include "effects/mosaic.h"
#include "effects/oil_paint.h"
#include "effects/smooth_skin.h"

namespace {

TEST(PictureKinds, OtherKindsAreRefusedAtTheEntry) {
  const struct {
    const char* effect;
    std::function<void(cv::Mat&)> run;
    std::vector<int> refused;
  } cases[] = {
      {"oil paint", [](cv::Mat& m) { fx::OilPaint(m, 3); }, {CV_8UC1, CV_8UC4, CV_16UC3, CV_32FC3}},
      {"mosaic",
       [](cv::Mat& m) {
         cv::Mat tiles;
         fx::MakeMosaic(m, tiles, fx::kMosaicCellSize);
       },
       {CV_8SC3, CV_16UC3, CV_32FC1}},
      {"smoothing", [](cv::Mat& m) { fx::SmoothSkin(m); }, {CV_8UC2, CV_8UC4, CV_16UC3, CV_32FC3}},
  };
  for (const auto& c : cases) {
    for (int type : c.refused) {
      cv::Mat image = fxtest::RandomImage(20, 24, type, 5);
      const cv::Mat before = image.clone();
      EXPECT_THROW(c.run(image), cv::Exception) << c.effect << ", type " << type;
      EXPECT_EQ(cv::norm(image, before, cv::NORM_INF), 0.0) << c.effect << ", type " << type;
    }
  }
}

}  // namespace
