#pragma once
// Small generated images and comparisons shared by the effect tests.
#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <opencv2/core.hpp>
#include <opencv2/core/utility.hpp>

#include "effect_table/effect_table.h"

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

// 255 where two pictures of one size and type differ in any channel, else 0.
inline cv::Mat DifferingPixels(const cv::Mat& a, const cv::Mat& b) {
  std::vector<cv::Mat> channels;
  cv::split(a != b, channels);
  cv::Mat any = channels[0];
  for (const cv::Mat& c : channels) any |= c;
  return any;
}

// The pixels of a `size` image whose centres lie within `reach` of the
// drag along `path` (the straight lines between its points), each way
// (a square around the line, as the mosaic brush is): 255 there, else 0.
// Worked out from the geometry, at a quarter of a pixel along the lines.
inline cv::Mat NearPath(cv::Size size, const std::vector<cv::Point>& path, double reach) {
  cv::Mat near(size, CV_8UC1, cv::Scalar(0));
  auto around = [&](double cx, double cy) {
    // Centres p + 0.5 within [c - reach, c + reach].
    const int x0 = std::max(0, static_cast<int>(std::ceil(cx - reach - 0.5)));
    const int x1 = std::min(size.width - 1, static_cast<int>(std::floor(cx + reach - 0.5)));
    const int y0 = std::max(0, static_cast<int>(std::ceil(cy - reach - 0.5)));
    const int y1 = std::min(size.height - 1, static_cast<int>(std::floor(cy + reach - 0.5)));
    if (x0 <= x1 && y0 <= y1) near(cv::Rect(x0, y0, x1 - x0 + 1, y1 - y0 + 1)).setTo(255);
  };
  around(path.front().x, path.front().y);
  for (std::size_t i = 1; i < path.size(); ++i) {
    const cv::Point2d a = path[i - 1], b = path[i];
    const int samples = 4 * static_cast<int>(std::ceil(cv::norm(b - a))) + 1;
    for (int s = 1; s <= samples; ++s) {
      const cv::Point2d c = a + (b - a) * (static_cast<double>(s) / samples);
      around(c.x, c.y);
    }
  }
  return near;
}

// A row's name as a test's name takes it: its list item without spaces, or
// its command and switch without hyphens ("Comic Strip" is ComicStrip,
// "smooth --skin-only" is smoothskinonly).
inline std::string RowTestName(const fx::Effect& row) {
  const std::string words = row.listItem ? row.listItem
                                         : std::string(row.cliName) + (row.cliSwitch ? row.cliSwitch : "");
  std::string name;
  for (char c : words)
    if (c != ' ' && c != '-') name += c;
  return name;
}

}  // namespace fxtest
