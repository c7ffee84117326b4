#pragma once
// The artistic filters of the "Filter:" list. Each one reads an 8-bit BGR
// photo (CV_8UC3), never changes it, and returns a new image of the same size
// that shares no pixels with it: CV_8UC1 for Sketch and Comic Strip, CV_8UC3
// for all others.

#include <opencv2/core.hpp>

namespace fx {

cv::Mat Lomo(const cv::Mat& base);
cv::Mat Sketch(const cv::Mat& base);
cv::Mat Nostalgic(const cv::Mat& base);
cv::Mat ComicStrip(const cv::Mat& base);
cv::Mat Cartoon(const cv::Mat& base);
cv::Mat MagicMirror(const cv::Mat& base);
cv::Mat Relief(const cv::Mat& base);
cv::Mat Carving(const cv::Mat& base);
cv::Mat Ghost(const cv::Mat& base);
cv::Mat Dark(const cv::Mat& base);
cv::Mat Punch(const cv::Mat& base);
cv::Mat Neon(const cv::Mat& base);
cv::Mat Light(const cv::Mat& base);

}  // namespace fx
