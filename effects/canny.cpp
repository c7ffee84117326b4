#include "effects/canny.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <vector>

#include <opencv2/core/hal/intrin.hpp>
#include <opencv2/imgproc.hpp>

#include "effects/row_parallel.h"

namespace fx {
namespace {

// The map's values while edges are found, as in the library: a pixel that
// joins an edge if a strong one reaches it, one that cannot, a strong one;
// and one the tracing has put on an edge.
constexpr uchar kWeak = 0, kNone = 1, kStrong = 2, kEdge = 255;

// Gradient rows made at a time from one window of the picture's rows: 64,
// or fewer (at least 16) for a wide picture on many workers, whose windows
// would otherwise hold megabytes each (detail::BandRows). The derivatives,
// 12 bytes a pixel, are made for about 32 K pixels of a window at a time.
constexpr int kMostChunkRows = 64, kLeastChunkRows = 16;

int DerivativeRows(int cols) { return std::clamp(32 * 1024 / std::max(cols, 1), 2, kMostChunkRows + 2); }

// One row of the gradient. The magnitude has a zero on either side: the
// suppression reads one pixel beyond the row, as the library's does.
struct GradientRow {
  explicit GradientRow(int cols) : padded(cols + 2, 0), dx(cols), dy(cols) {}
  int* mag() { return padded.data() + 1; }
  const int* mag() const { return padded.data() + 1; }
  std::vector<int> padded;
  std::vector<short> dx, dy;
};

// Per pixel, the channel of largest L1 magnitude |dx| + |dy| (the first of
// equals) gives the pixel's magnitude and derivatives.
void StrongestChannel(const short* dx3, const short* dy3, int cols, GradientRow& out) {
  int* mag = out.mag();
  short* dx = out.dx.data();
  short* dy = out.dy.data();
  int x = 0;
#if CV_SIMD128
  using namespace cv;
  // A 3x3 Sobel derivative of bytes is at most 1020 in size: the sums fit
  // in 16 bits, and so does every comparison between them.
  auto magnitude = [](const v_int16x8& a, const v_int16x8& b) {
    return v_reinterpret_as_s16(v_abs(a) + v_abs(b));
  };
  for (; x + 8 <= cols; x += 8) {
    v_int16x8 x0, x1, x2, y0, y1, y2;
    v_load_deinterleave(dx3 + 3 * x, x0, x1, x2);
    v_load_deinterleave(dy3 + 3 * x, y0, y1, y2);
    v_int16x8 m = magnitude(x0, y0), bx = x0, by = y0;
    const v_int16x8 m1 = magnitude(x1, y1), m2 = magnitude(x2, y2);
    v_int16x8 take = m1 > m;
    m = v_select(take, m1, m);
    bx = v_select(take, x1, bx);
    by = v_select(take, y1, by);
    take = m2 > m;
    m = v_select(take, m2, m);
    bx = v_select(take, x2, bx);
    by = v_select(take, y2, by);
    v_int32x4 lo, hi;
    v_expand(m, lo, hi);
    v_store(mag + x, lo);
    v_store(mag + x + 4, hi);
    v_store(dx + x, bx);
    v_store(dy + x, by);
  }
#endif
  for (; x < cols; ++x) {
    int best = 0, bestMag = std::abs(dx3[3 * x]) + std::abs(dy3[3 * x]);
    for (int c = 1; c < 3; ++c) {
      const int m = std::abs(dx3[3 * x + c]) + std::abs(dy3[3 * x + c]);
      if (m > bestMag) bestMag = m, best = c;
    }
    mag[x] = bestMag;
    dx[x] = dx3[3 * x + best];
    dy[x] = dy3[3 * x + best];
  }
}

// Non-maximum suppression and the two thresholds for one row: a pixel above
// `low` that peaks across its gradient's direction (rounded to one of four)
// is strong above `high`, weak otherwise. The direction's bounds are
// tan(22.5 deg) and tan(67.5 deg) in fixed point, and each direction compares
// with > on one side and >= or > on the other, exactly as the library does:
// ties decide which of two equal neighbours carries the edge.
void ClassifyRow(const int* up, const GradientRow& here, const int* down, int cols, int low, int high,
                 uchar* out) {
  constexpr int kTan22 = 13573;  // round(tan(22.5 deg) * 2^15)
  const int* mag = here.mag();
  for (int x = 0; x < cols; ++x) {
    const int m = mag[x];
    uchar kind = kNone;
    if (m > low) {
      const short sx = here.dx[x], sy = here.dy[x];
      const int ax = std::abs(sx), ay = std::abs(sy) << 15;
      const int tan22 = ax * kTan22;
      bool peak;
      if (ay < tan22) {
        peak = m > mag[x - 1] && m >= mag[x + 1];
      } else if (ay > tan22 + (ax << 16)) {
        peak = m > up[x] && m >= down[x];
      } else {
        const int s = (sx ^ sy) < 0 ? -1 : 1;
        peak = m > up[x - s] && m > down[x + s];
      }
      if (peak) kind = m > high ? kStrong : kWeak;
    }
    out[x] = kind;
  }
}

// Classifies rows [begin, end) of the map. The picture's rows come a window
// at a time (a chunk of rows and one more on either side, for the Sobel
// kernel), the rows two windows share moved rather than asked for again;
// the gradient is kept for three rows only.
void ClassifyRows(const PictureRows& source, cv::Size size, int low, int high, int begin, int end, int chunkRows,
                  cv::Mat& map) {
  const int rows = size.height, cols = size.width;
  const size_t rowBytes = static_cast<size_t>(cols) * 3;
  GradientRow ring[3] = {GradientRow(cols), GradientRow(cols), GradientRow(cols)};
  const GradientRow outside(cols);  // beyond the picture's first and last rows
  const int derivativeRows = DerivativeRows(cols);
  cv::Mat window(chunkRows + 2, cols, CV_8UC3), dx3, dy3;
  int windowFirst = 0, windowEnd = 0, madeEnd = 0;
  int derivedFirst = 0, derivedEnd = 0;  // the window's rows whose derivatives dx3 and dy3 hold

  const int gradientEnd = std::min(end + 1, rows);
  int next = std::max(begin - 1, 0);  // the next gradient row to make
  for (int y = begin; y < end; ++y) {
    for (; next < std::min(y + 2, rows); ++next) {
      if (next >= madeEnd) {
        const int first = std::max(next - 1, 0);
        madeEnd = std::min(next + chunkRows, gradientEnd);
        const int last = std::min(madeEnd + 1, rows);
        int kept = 0;
        if (first >= windowFirst && first < windowEnd) {
          kept = windowEnd - first;
          std::memmove(window.ptr(0), window.ptr(first - windowFirst), kept * rowBytes);
        }
        if (last > first + kept) {
          cv::Mat fresh(last - first - kept, cols, CV_8UC3, window.ptr(kept));
          source(first + kept, last, fresh);
        }
        windowFirst = first;
        windowEnd = last;
        derivedFirst = derivedEnd = 0;
      }
      const int at = next - windowFirst;
      if (at < derivedFirst || at >= derivedEnd) {
        // A header of its own: the kernel replicates the window's edge rows
        // rather than read the stale rows after them. Only at the picture's
        // edges are those replicas used; within it, the kernel reads the
        // rows around the ones it derives, as for the whole window.
        const cv::Mat held(windowEnd - windowFirst, cols, CV_8UC3, window.ptr(0));
        derivedFirst = at;
        derivedEnd = std::min(at + derivativeRows, held.rows);
        const cv::Mat rowsToDerive = held.rowRange(derivedFirst, derivedEnd);
        cv::Sobel(rowsToDerive, dx3, CV_16S, 1, 0, 3, 1, 0, cv::BORDER_REPLICATE);
        cv::Sobel(rowsToDerive, dy3, CV_16S, 0, 1, 3, 1, 0, cv::BORDER_REPLICATE);
      }
      StrongestChannel(dx3.ptr<short>(at - derivedFirst), dy3.ptr<short>(at - derivedFirst), cols,
                       ring[next % 3]);
    }
    const int* up = y > 0 ? ring[(y - 1) % 3].mag() : outside.mag();
    const int* down = y + 1 < rows ? ring[(y + 1) % 3].mag() : outside.mag();
    ClassifyRow(up, ring[y % 3], down, cols, low, high, map.ptr<uchar>(y));
  }
}

// Hysteresis: every weak pixel joined to a strong one through 8-connected
// weak pixels is on an edge. That set does not depend on the order of the
// tracing, so one thread traces the whole map from each strong pixel in turn.
void TraceEdges(cv::Mat& map) {
  const int rows = map.rows, cols = map.cols;
  std::vector<cv::Point> stack;
  for (int y = 0; y < rows; ++y) {
    uchar* const row = map.ptr<uchar>(y);
    uchar* p = row;
    while ((p = static_cast<uchar*>(std::memchr(p, kStrong, row + cols - p))) != nullptr) {
      *p = kEdge;
      stack.emplace_back(static_cast<int>(p - row), y);
      while (!stack.empty()) {
        const cv::Point q = stack.back();
        stack.pop_back();
        const int x0 = std::max(q.x - 1, 0), x1 = std::min(q.x + 1, cols - 1);
        for (int ny = std::max(q.y - 1, 0); ny <= std::min(q.y + 1, rows - 1); ++ny) {
          uchar* r = map.ptr<uchar>(ny);
          for (int nx = x0; nx <= x1; ++nx) {
            if (r[nx] == kWeak || r[nx] == kStrong) {
              r[nx] = kEdge;
              stack.emplace_back(nx, ny);
            }
          }
        }
      }
    }
  }
  cv::compare(map, kEdge, map, cv::CMP_EQ);  // 255 on the edges, 0 elsewhere
}

}  // namespace

void CannyEdges(cv::Size size, const PictureRows& rows, double low, double high, cv::Mat& edges) {
  edges.create(size, CV_8UC1);
  if (size.empty()) return;
  if (low > high) std::swap(low, high);
  // Magnitudes lie in [0, 2040], so thresholds outside [-1, 4096] compare
  // as those bounds do; clamped, their floors stay within an int.
  const int lo = cvFloor(std::clamp(low, -1.0, 4096.0)), hi = cvFloor(std::clamp(high, -1.0, 4096.0));

  // A stretch of rows per thread, each classified into its part of the map.
  constexpr long long kSerialPixels = 64 * 1024;
  const int chunkRows = detail::BandRows(size.width, kLeastChunkRows, kMostChunkRows);
  const int tasks = static_cast<long long>(size.area()) < kSerialPixels
                        ? 1
                        : std::max(1, std::min(cv::getNumThreads(), size.height / (2 * chunkRows)));
  auto classify = [&](const cv::Range& part) {
    for (int i = part.start; i < part.end; ++i) {
      const int begin = static_cast<int>(static_cast<long long>(size.height) * i / tasks);
      const int end = static_cast<int>(static_cast<long long>(size.height) * (i + 1) / tasks);
      ClassifyRows(rows, size, lo, hi, begin, end, chunkRows, edges);
    }
  };
  if (tasks == 1) {
    classify(cv::Range(0, 1));
  } else {
    cv::parallel_for_(cv::Range(0, tasks), classify, tasks);
  }
  TraceEdges(edges);
}

void CannyEdges(const cv::Mat& picture, double low, double high, cv::Mat& edges) {
  CV_Assert(picture.type() == CV_8UC3);
  const cv::Mat src = picture;  // holds the pixels should `edges` be the same Mat
  CannyEdges(
      src.size(), [&src](int begin, int end, cv::Mat& rows) { src.rowRange(begin, end).copyTo(rows); },
      low, high, edges);
}

}  // namespace fx
