#include "face/poisson_clone.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include <opencv2/core/utility.hpp>
#include <opencv2/imgproc.hpp>

namespace face {
namespace {

constexpr int kBlock = 16;  // rows or columns transformed together

// The sine transform S_j = sum_k a_k sin(pi j k / (n + 1)), j, k = 1..n, of
// each row of `rows` (kBlock rows of `n` values, then zeros), through the
// real Fourier transform of their odd extension, 2 (n + 1) long, in place:
// its imaginary parts are -2 S_j. `work` is the caller's, kBlock x 2 (n + 1).
void SineTransformRows(cv::Mat& work, int count, int n) {
  const int length = 2 * (n + 1);
  for (int r = 0; r < count; ++r) {
    float* row = work.ptr<float>(r);
    row[0] = 0.0f;
    row[n + 1] = 0.0f;
    for (int k = 1; k <= n; ++k) row[length - k] = -row[k];
  }
  cv::Mat active = work.rowRange(0, count);
  cv::dft(active, active, cv::DFT_ROWS);
  // CCS order: Re0, Re1, Im1, Re2, Im2, ...: Im_j at 2 j; each S_j lands
  // at j, read before it is written since 2 j >= j.
  for (int r = 0; r < count; ++r) {
    float* row = work.ptr<float>(r);
    for (int j = 1; j <= n; ++j) row[j] = -0.5f * row[2 * j];
  }
}

// The planes' rows (one float plane per channel, each n wide) sine
// transformed in place, scaled by `scale`, over every worker.
void TransformPlaneRows(std::vector<cv::Mat>& planes, float scale) {
  const int rows = planes[0].rows, n = planes[0].cols;
  const int blocks = (rows + kBlock - 1) / kBlock;
  cv::parallel_for_(cv::Range(0, blocks * static_cast<int>(planes.size())), [&](const cv::Range& range) {
    cv::Mat work(kBlock, 2 * (n + 1), CV_32F);
    for (int task = range.start; task < range.end; ++task) {
      cv::Mat& plane = planes[task / blocks];
      const int top = task % blocks * kBlock, count = std::min(kBlock, rows - top);
      for (int r = 0; r < count; ++r) std::copy_n(plane.ptr<float>(top + r), n, work.ptr<float>(r) + 1);
      SineTransformRows(work, count, n);
      for (int r = 0; r < count; ++r) {
        const float* from = work.ptr<float>(r) + 1;
        float* to = plane.ptr<float>(top + r);
        for (int x = 0; x < n; ++x) to[x] = from[x] * scale;
      }
    }
  });
}

// Each column transformed, divided by the Laplacian's eigenvalue for its
// pair of frequencies and transformed back: after the rows' transform, the
// solve of the columns, kBlock columns at a time over every worker.
void SolveColumns(std::vector<cv::Mat>& planes, float scale) {
  const int m = planes[0].rows, n = planes[0].cols;
  std::vector<float> across(n), down(m);
  for (int i = 0; i < n; ++i) across[i] = static_cast<float>(2.0 * std::cos(CV_PI * (i + 1) / (n + 1)) - 2.0);
  for (int j = 0; j < m; ++j) down[j] = static_cast<float>(2.0 * std::cos(CV_PI * (j + 1) / (m + 1)) - 2.0);
  const int blocks = (n + kBlock - 1) / kBlock;
  cv::parallel_for_(cv::Range(0, blocks * static_cast<int>(planes.size())), [&](const cv::Range& range) {
    cv::Mat work(kBlock, 2 * (m + 1), CV_32F);
    for (int task = range.start; task < range.end; ++task) {
      cv::Mat& plane = planes[task / blocks];
      const int left = task % blocks * kBlock, count = std::min(kBlock, n - left);
      for (int y = 0; y < m; ++y) {
        const float* in = plane.ptr<float>(y) + left;
        for (int c = 0; c < count; ++c) work.at<float>(c, y + 1) = in[c];
      }
      SineTransformRows(work, count, m);
      for (int c = 0; c < count; ++c) {
        float* row = work.ptr<float>(c) + 1;
        for (int y = 0; y < m; ++y) row[y] /= across[left + c] + down[y];
      }
      SineTransformRows(work, count, m);
      for (int y = 0; y < m; ++y) {
        float* out = plane.ptr<float>(y) + left;
        for (int c = 0; c < count; ++c) out[c] = work.at<float>(c, y + 1) * scale;
      }
    }
  });
}

// The right-hand side of the Poisson equation at the box's inner pixels,
// one plane per channel: the divergence of the guiding gradients (the
// source's forward differences where the eroded mask is set, the box's
// elsewhere), less the frame's values next to it, which are fixed.
std::vector<cv::Mat> RightHandSides(const cv::Mat& source, const cv::Mat& inside, const cv::Mat& box) {
  const int h = box.rows, w = box.cols;
  std::vector<cv::Mat> planes(3);
  for (cv::Mat& p : planes) p.create(h - 2, w - 2, CV_32F);
  auto gx = [&](int y, int x, int c) {
    const cv::Mat& from = inside.at<uchar>(y, x) ? source : box;
    const uchar* row = from.ptr<uchar>(y);
    return static_cast<float>(row[3 * (x + 1) + c]) - static_cast<float>(row[3 * x + c]);
  };
  auto gy = [&](int y, int x, int c) {
    const cv::Mat& from = inside.at<uchar>(y, x) ? source : box;
    return static_cast<float>(from.ptr<uchar>(y + 1)[3 * x + c]) - static_cast<float>(from.ptr<uchar>(y)[3 * x + c]);
  };
  cv::parallel_for_(cv::Range(1, h - 1), [&](const cv::Range& range) {
    for (int y = range.start; y < range.end; ++y) {
      for (int x = 1; x < w - 1; ++x) {
        for (int c = 0; c < 3; ++c) {
          float v = (gx(y, x, c) - gx(y, x - 1, c)) + (gy(y, x, c) - gy(y - 1, x, c));
          if (y == 1) v -= box.ptr<uchar>(0)[3 * x + c];
          if (y == h - 2) v -= box.ptr<uchar>(h - 1)[3 * x + c];
          if (x == 1) v -= box.ptr<uchar>(y)[c];
          if (x == w - 2) v -= box.ptr<uchar>(y)[3 * (w - 1) + c];
          planes[c].ptr<float>(y - 1)[x - 1] = v;
        }
      }
    }
  });
  return planes;
}

}  // namespace

void SeamlessCloneInPlace(const cv::Mat& source, const cv::Mat& mask, cv::Mat& box) {
  CV_Assert(source.type() == CV_8UC3 && box.type() == CV_8UC3 && mask.type() == CV_8UC1);
  CV_Assert(source.size() == box.size() && mask.size() == box.size());
  if (box.rows < 3 || box.cols < 3) return;
  cv::Mat inside;
  cv::erode(mask, inside, cv::Mat::ones(3, 3, CV_8U), cv::Point(-1, -1), 3);
  std::vector<cv::Mat> planes = RightHandSides(source, inside, box);
  inside.release();
  const int m = box.rows - 2, n = box.cols - 2;
  // The inverse sine transform is the transform again times 2 / (n + 1).
  TransformPlaneRows(planes, 1.0f);
  SolveColumns(planes, 2.0f / static_cast<float>(m + 1));
  TransformPlaneRows(planes, 2.0f / static_cast<float>(n + 1));
  cv::parallel_for_(cv::Range(0, m), [&](const cv::Range& range) {
    for (int y = range.start; y < range.end; ++y) {
      uchar* out = box.ptr<uchar>(y + 1) + 3;
      for (int x = 0; x < n; ++x)
        for (int c = 0; c < 3; ++c) out[3 * x + c] = cv::saturate_cast<uchar>(planes[c].ptr<float>(y)[x]);
    }
  });
}

}  // namespace face
