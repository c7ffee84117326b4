/*
 * Replaces each pixel with the mean colour of the commonest brightness level in the square window
 * around it. The grey copy decides which level a neighbour counts towards, and the colour sums
 * kept under the winning level give the result. Input and output are separate images, so no pixel
 * sees an already painted one.
 */
#include "effects/plain/oil_paint_plain.h"

#include <algorithm>
#include <vector>

#include <opencv2/imgproc.hpp>

#include "effects/oil_paint.h"

namespace fx::plain {

cv::Mat OilPaint(const cv::Mat& base, int brushSize) {
  if (base.empty()) return cv::Mat();
  CV_Assert(base.type() == CV_8UC3);
  const cv::Mat src = base.clone();
  const int r = std::clamp(brushSize, kOilBrushSize.min, kOilBrushSize.max);

  cv::Mat gray;
  cv::cvtColor(src, gray, cv::COLOR_BGR2GRAY);
  cv::Mat dst = cv::Mat::zeros(src.size(), src.type());

  // Grey 0..255 maps to levels 0..128, hence 129 bins: 255 gives 128, while 254 gives 127.498 and
  // truncates to 127.
  constexpr int kLevels = 129;
  std::vector<int> count(kLevels), sumR(kLevels), sumG(kLevels), sumB(kLevels);

  for (int y = 0; y < src.rows; ++y) {
    for (int x = 0; x < src.cols; ++x) {
      const int top = std::max(0, y - r), bottom = std::min(src.rows - 1, y + r);
      const int left = std::max(0, x - r), right = std::min(src.cols - 1, x + r);
      std::fill(count.begin(), count.end(), 0);
      std::fill(sumR.begin(), sumR.end(), 0);
      std::fill(sumG.begin(), sumG.end(), 0);
      std::fill(sumB.begin(), sumB.end(), 0);
      for (int wy = top; wy <= bottom; ++wy) {
        for (int wx = left; wx <= right; ++wx) {
          const int g = gray.at<uchar>(wy, wx);
          const int level = static_cast<int>(g * 128 / 255.0);
          const cv::Vec3b& p = src.at<cv::Vec3b>(wy, wx);
          count[level] += 1;
          sumR[level] += p[2];
          sumG[level] += p[1];
          sumB[level] += p[0];
        }
      }
      int best = 0;
      // The strict comparison leaves a tie with the darker level.
      for (int level = 1; level < kLevels; ++level)
        if (count[level] > count[best]) best = level;
      // The clipped window still holds the pixel itself, so the fullest bin has at least one entry
      // and n is not 0.
      const float n = static_cast<float>(count[best]);
      cv::Vec3b& out = dst.at<cv::Vec3b>(y, x);
      out[0] = static_cast<uchar>(static_cast<float>(sumB[best]) / n);
      out[1] = static_cast<uchar>(static_cast<float>(sumG[best]) / n);
      out[2] = static_cast<uchar>(static_cast<float>(sumR[best]) / n);
    }
  }
  return dst;
}

}  // namespace fx::plain
