#pragma once
// Small generated images and comparisons shared by the effect tests.
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <opencv2/core.hpp>
#include <opencv2/core/utility.hpp>

namespace fxtest {

inline cv::Mat Uniform(int rows, int cols, cv::Vec3b bgr) {
  return cv::Mat(rows, cols, CV_8UC3, cv::Scalar(bgr[0], bgr[1], bgr[2]));
}

inline cv::Mat RandomImage(int rows, int cols, int type, uint64_t seed) {
  cv::Mat m(rows, cols, type);
  cv::RNG rng(seed);
  rng.fill(m, cv::RNG::UNIFORM, 0, 256);
  return m;
}

// Every 8-bit BGR colour once: 4096 x 4096 pixels.
inline cv::Mat AllColours() {
  cv::Mat m(4096, 4096, CV_8UC3);
  for (int y = 0; y < m.rows; ++y) {
    for (int x = 0; x < m.cols; ++x) {
      int v = y * 4096 + x;
      m.at<cv::Vec3b>(y, x) = cv::Vec3b(v & 255, (v >> 8) & 255, (v >> 16) & 255);
    }
  }
  return m;
}

// Empty string when equal, otherwise where and how they first differ.
inline std::string FirstDifference(const cv::Mat& a, const cv::Mat& b) {
  if (a.size() != b.size() || a.type() != b.type())
    return "size/type " + std::to_string(a.cols) + "x" + std::to_string(a.rows) + "/" +
           std::to_string(a.type()) + " vs " + std::to_string(b.cols) + "x" +
           std::to_string(b.rows) + "/" + std::to_string(b.type());
  const int samples = a.cols * a.channels();
  for (int y = 0; y < a.rows; ++y) {
    const uchar* pa = a.ptr<uchar>(y);
    const uchar* pb = b.ptr<uchar>(y);
    for (int i = 0; i < samples; ++i) {
      if (pa[i] != pb[i])
        return "at row " + std::to_string(y) + " x " + std::to_string(i / a.channels()) +
               " channel " + std::to_string(i % a.channels()) + ": " + std::to_string(pa[i]) +
               " vs " + std::to_string(pb[i]);
    }
  }
  return "";
}

inline bool SharesPixels(const cv::Mat& a, const cv::Mat& b) {
  return a.datastart < b.dataend && b.datastart < a.dataend;
}

// The shapes every filter must survive: degenerate strips, tiny squares and
// odd sizes on either side of the filters' reaches.
inline const std::vector<cv::Size>& OddShapes() {
  static const std::vector<cv::Size> shapes = {
      {1, 1}, {7, 1}, {1, 7}, {2, 2}, {3, 3}, {19, 21}, {21, 19}, {40, 1}, {1, 40}, {33, 35},
  };
  return shapes;
}

// Runs the library's parallel loops on `n` workers while in scope, then
// restores the count a test found.
struct WorkerThreads {
  explicit WorkerThreads(int n) : before(cv::getNumThreads()) { cv::setNumThreads(n); }
  ~WorkerThreads() { cv::setNumThreads(before); }
  int before;
};

}  // namespace fxtest
