/*
 * Covers the image with square cells of side a, each painted in the colour of one randomly picked
 * pixel inside it.
 */
#include "effects/plain/mosaic_plain.h"

#include <opencv2/core.hpp>

namespace fx::plain {

void MakeMosaic(cv::Mat src, cv::Mat& out, int a) {
  if (src.empty() || a <= 0) {
    out.release();
    return;
  }
  CV_Assert(src.depth() == CV_8U && src.channels() <= 4);
  const int rows = src.rows, cols = src.cols;
  // Each side grows by 1 to a pixels to a multiple of a, so no cell is cut short: with a = 4, 10
  // rows gain 2 and 8 rows gain 4.
  cv::Mat padded;
  // Isolated: a region view repeats its own edge, not the pixels around it.
  cv::copyMakeBorder(src, padded, 0, a - rows % a, 0, a - cols % a,
                     cv::BORDER_REPLICATE | cv::BORDER_ISOLATED, cv::Scalar(0, 0, 0, 0));
  cv::Mat mosaic = padded.clone();
  // A default generator starts from a fixed state, so the picks repeat from call to call as long
  // as dx is drawn before dy.
  cv::RNG rng;
  for (int y0 = 0; y0 < padded.rows; y0 += a) {
    for (int x0 = 0; x0 < padded.cols; x0 += a) {
      const int dx = rng.uniform(0, a);
      const int dy = rng.uniform(0, a);
      const uchar* p = padded.ptr<uchar>(y0 + dy) + (x0 + dx) * padded.channels();
      cv::Scalar colour(0, 0, 0, 0);
      for (int c = 0; c < padded.channels(); ++c) colour[c] = p[c];
      mosaic(cv::Rect(x0, y0, a, a)).setTo(colour);
    }
  }
  out = mosaic(cv::Rect(0, 0, cols, rows)).clone();
}

}  // namespace fx::plain
