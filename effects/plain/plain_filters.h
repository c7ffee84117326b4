#pragma once
// Literal per-pixel forms of the filters that have a hand-written pass: one
// pixel at a time, in raster order, with the arithmetic written out. They are
// slow on purpose and serve as the reference that the fast versions in
// effects/ must match byte for byte. The library stages around each pass are
// the same calls as in the fast versions.
#include <opencv2/core.hpp>

namespace fx::plain {

cv::Mat Lomo(const cv::Mat& base);
cv::Mat Sketch(const cv::Mat& base);
cv::Mat ComicStrip(const cv::Mat& base);
cv::Mat Cartoon(const cv::Mat& base);

cv::Mat Nostalgic(const cv::Mat& base);
cv::Mat Dark(const cv::Mat& base);
cv::Mat Punch(const cv::Mat& base);
cv::Mat Light(const cv::Mat& base);

cv::Mat Relief(const cv::Mat& base);
cv::Mat Carving(const cv::Mat& base);
cv::Mat Neon(const cv::Mat& base);
cv::Mat Ghost(const cv::Mat& base);
cv::Mat MagicMirror(const cv::Mat& base);

}  // namespace fx::plain
