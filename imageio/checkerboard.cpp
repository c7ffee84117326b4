/*
 * Blends a picture over a two-tone checkerboard in integer arithmetic, handing unsuitable input
 * back as it came, sharing its pixels.
 */
#include "imageio/checkerboard.h"

namespace imageio {

cv::Mat OverCheckerboard(const cv::Mat& picture, const cv::Mat& alpha, int cell) {
  if (alpha.empty() || alpha.size() != picture.size() || alpha.type() != CV_8UC1 || picture.type() != CV_8UC3 ||
      cell < 1)
    return picture;
  cv::Mat out(picture.size(), CV_8UC3);
  for (int y = 0; y < out.rows; ++y) {
    const cv::Vec3b* in = picture.ptr<cv::Vec3b>(y);
    const uchar* a = alpha.ptr<uchar>(y);
    cv::Vec3b* o = out.ptr<cv::Vec3b>(y);
    for (int x = 0; x < out.cols; ++x) {
      const int ground = ((x / cell + y / cell) % 2) ? 204 : 255;
      // Adding 127 rounds to nearest: 100 at alpha 128 over 204 gives (12800 + 25908 + 127) / 255
      // = 152.
      for (int c = 0; c < 3; ++c) o[x][c] = static_cast<uchar>((in[x][c] * a[x] + ground * (255 - a[x]) + 127) / 255);
    }
  }
  return out;
}

}  // namespace imageio
