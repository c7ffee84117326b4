#pragma once
// The artistic filters of the "Filter:" list. Each one reads an 8-bit BGR
// photo (CV_8UC3), never changes it, and returns a new image of the same size
// that shares no pixels with it: CV_8UC1 for Sketch and Comic Strip, CV_8UC3
// for all others.
#include <vector>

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

struct FilterInfo {
  const char* listItem;  // text of the list entry, e.g. "Comic Strip"
  const char* cliName;   // command-line name, e.g. "comic-strip"
  cv::Mat (*apply)(const cv::Mat& base);
};

// The thirteen filters in list order: entry i is list index i + 1, because
// index 0 of the list is "None", which filters nothing.
const std::vector<FilterInfo>& Filters();

}  // namespace fx
