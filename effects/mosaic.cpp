#include "effects/mosaic.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace fx {

void MakeMosaic(cv::Mat src, cv::Mat& out, int a) {
  if (src.empty() || a <= 0) {
    out.release();
    return;
  }
  CV_Assert(src.depth() == CV_8U && src.channels() <= 4);
  const int rows = src.rows, cols = src.cols;
  const size_t pixelBytes = src.elemSize();
  // The padding always adds a band, even at a multiple of a.
  const int paddedRows = rows + a - rows % a, paddedCols = cols + a - cols % a;

  // Replicating the bottom and right edges only means a padded pixel is the
  // source pixel at the clamped position, so no padded copy is needed.
  cv::Mat result(rows, cols, src.type());
  std::vector<uchar> line(cols * pixelBytes);
  cv::RNG rng;
  for (int y0 = 0; y0 < paddedRows; y0 += a) {
    for (int x0 = 0; x0 < paddedCols; x0 += a) {
      const int dx = rng.uniform(0, a);
      const int dy = rng.uniform(0, a);
      if (y0 >= rows || x0 >= cols) continue;  // cell wholly in the padding
      const int py = std::min(y0 + dy, rows - 1), px = std::min(x0 + dx, cols - 1);
      const uchar* pick = src.ptr<uchar>(py) + px * pixelBytes;
      uchar* cell = line.data() + x0 * pixelBytes;
      const int width = std::min(a, cols - x0);
      for (int i = 0; i < width; ++i) std::memcpy(cell + i * pixelBytes, pick, pixelBytes);
    }
    // Every row of a band of cells is the same line.
    for (int y = y0; y < std::min(y0 + a, rows); ++y)
      std::memcpy(result.ptr<uchar>(y), line.data(), line.size());
  }
  out = result;
}

cv::Rect MosaicBrushRect(int x, int y, int cols, int rows, int e) {
  if (x < 0 || y < 0 || x > cols || y > rows) return cv::Rect();
  const int x0 = std::max(0, x - e), x1 = std::min(cols, x + e);
  const int y0 = std::max(0, y - e), y1 = std::min(rows, y + e);
  if (x1 <= x0 || y1 <= y0) return cv::Rect();
  return cv::Rect(x0, y0, x1 - x0, y1 - y0);
}

std::vector<cv::Rect> MosaicBrushPath(cv::Point from, cv::Point to, int cols, int rows, int e) {
  const cv::Point d = to - from;
  const int steps = std::max(std::abs(d.x), std::abs(d.y));
  std::vector<cv::Rect> squares;
  squares.reserve(steps);
  for (int i = 1; i <= steps; ++i) {
    // The pixel nearest the line at this step.
    const int x = from.x + static_cast<int>(std::lround(static_cast<double>(d.x) * i / steps));
    const int y = from.y + static_cast<int>(std::lround(static_cast<double>(d.y) * i / steps));
    const cv::Rect square = MosaicBrushRect(x, y, cols, rows, e);
    if (square.empty() || (!squares.empty() && squares.back() == square)) continue;
    squares.push_back(square);
  }
  return squares;
}

void PaintMosaic(cv::Mat& canvas, const cv::Mat& tiles, const cv::Rect& r) {
  if (canvas.type() != tiles.type()) return;
  const cv::Rect inside =
      r & cv::Rect(0, 0, canvas.cols, canvas.rows) & cv::Rect(0, 0, tiles.cols, tiles.rows);
  if (inside.empty()) return;
  cv::Mat from = tiles(inside);
  cv::Mat to = canvas(inside);
  from.copyTo(to);
}

}  // namespace fx
