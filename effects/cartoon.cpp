#include <algorithm>
#include <array>
#include <vector>

#include <opencv2/core/hal/intrin.hpp>
#include <opencv2/imgproc.hpp>

#include "effects/bilateral_filter.h"
#include "effects/canny.h"
#include "effects/filters.h"
#include "effects/packed_binary.h"
#include "effects/row_parallel.h"

namespace fx {
namespace {

// Per-sample steps of the look, each evaluated once for all 256 inputs by the
// very library conversions that define it, so the tables are exact.
struct CartoonTables {
  std::array<float, 256> mask;      // edge byte -> 1 away from edges, 0 on them
  std::array<uchar, 256> quantised;  // smoothed byte -> nearest multiple of 25
};

const CartoonTables& Tables() {
  static const CartoonTables tables = [] {
    cv::Mat all(1, 256, CV_8UC1);
    for (int v = 0; v < 256; ++v) all.at<uchar>(0, v) = static_cast<uchar>(v);
    cv::Mat edges = all / 255.0;
    edges = cv::Scalar(1) - edges;
    cv::Mat mask;
    edges.convertTo(mask, CV_32F, 1.0, 0.0);
    cv::Mat quantised = all / 25.0;
    quantised = quantised * 25.0;
    CartoonTables t{};
    for (int v = 0; v < 256; ++v) {
      t.mask[v] = mask.at<float>(0, v);
      t.quantised[v] = quantised.at<uchar>(0, v);
    }
    return t;
  }();
  return tables;
}

// Rows [begin, end) of cv::medianBlur(src, dst, 7). The library filters an
// image of the rows asked for, replicating its first and last: so they are
// filtered with the kernel's reach of rows around them, or the photo's edge,
// through a header of their own (the library reads no row beyond it), and
// only the inner rows are kept.
void MedianRows(const cv::Mat& src, int begin, int end, cv::Mat& rows) {
  constexpr int kSize = 7, kReach = kSize / 2;
  const int top = std::max(begin - kReach, 0), bottom = std::min(end + kReach, src.rows);
  const cv::Mat around(bottom - top, src.cols, src.type(), const_cast<uchar*>(src.ptr(top)), src.step);
  cv::Mat filtered;
  cv::medianBlur(around, filtered, kSize);
  filtered.rowRange(begin - top, end - top).copyTo(rows);
}

// One row of the darkened flat colours: q holds the quantised samples, m
// the mask; each sample becomes saturate(round(float(q) * m)), rounding half
// to even as the library's float-to-byte conversion does.
void DarkenRow(const uchar* q, const float* m, uchar* o, int cols) {
  int x = 0;
#if CV_SIMD128
  using namespace cv;
  auto scale = [&](const v_uint8x16& plane, const v_float32x4 (&mv)[4]) {
    v_uint16x8 lo16, hi16;
    v_expand(plane, lo16, hi16);
    v_uint32x4 w[4];
    v_expand(lo16, w[0], w[1]);
    v_expand(hi16, w[2], w[3]);
    v_int32x4 r[4];
    for (int k = 0; k < 4; ++k) r[k] = v_round(v_cvt_f32(v_reinterpret_as_s32(w[k])) * mv[k]);
    return v_pack_u(v_pack(r[0], r[1]), v_pack(r[2], r[3]));
  };
  for (; x + 16 <= cols; x += 16) {
    const v_float32x4 mv[4] = {v_load(m + x), v_load(m + x + 4), v_load(m + x + 8), v_load(m + x + 12)};
    v_uint8x16 b, g, r;
    v_load_deinterleave(q + 3 * x, b, g, r);
    v_store_interleave(o + 3 * x, scale(b, mv), scale(g, mv), scale(r, mv));
  }
#endif
  for (; x < cols; ++x)
    for (int c = 0; c < 3; ++c)
      o[3 * x + c] = cv::saturate_cast<uchar>(static_cast<float>(q[3 * x + c]) * m[x]);
}

}  // namespace

cv::Mat Cartoon(const cv::Mat& base) {
  // The fused pass below reads three samples per mask value.
  CV_Assert(base.type() == CV_8UC3);
  const CartoonTables& t = Tables();
  // A region is read like a copy of itself: the filters below would
  // otherwise take their borders from the pixels around it.
  const cv::Mat s = base.isSubmatrix() ? base.clone() : base;

  // The edges of the median, asked for a window of rows at a time: neither
  // the median nor the edge finder's derivatives exist for the whole photo.
  cv::Mat edges;
  CannyEdges(
      s.size(), [&s](int begin, int end, cv::Mat& rows) { MedianRows(s, begin, end, rows); }, 20.0, 150.0,
      edges);
  // Kept a bit a pixel while the photo is smoothed: a byte a pixel, the map
  // would be the largest thing held beside the photo and the smoothed image.
  const cv::Mat edgeBits = PackBinary(edges);
  edges.release();
  const cv::Mat kernel = cv::getStructuringElement(cv::MORPH_RECT, cv::Size(5, 5), cv::Point(-1, -1));

  cv::Mat smooth;
  BilateralFilter(s, smooth, 9, 150.0, 150.0, cv::BORDER_DEFAULT);

  // The mask (1 away from the thickened edges, 0 on them, then softened)
  // darkens the flat colour areas (every sample a multiple of 25): the float
  // product rounded back to a byte, as the library's multiply-then-convert
  // does it, into the smoothed image itself (each row is quantised into a
  // copy before it is written). The mask is made a band of rows at a time,
  // never for the whole photo (four bytes a pixel): each band is softened
  // with its reach of rows around it, which the blur reads as it reads the
  // rows of a whole mask; its sums of ones and zeros are exact, so a band
  // gives the same floats. The edges are thickened a band at a time too,
  // from the band's rows of the map and the dilation's reach around them:
  // the constant border taken beyond those rows is only used beyond the
  // photo, as for the whole map.
  // Bands of 64 rows, fewer for a wide picture on many workers (at least 8).
  constexpr int kReach = 2;
  const int rows = smooth.rows, cols = smooth.cols;
  const int bandRows = detail::BandRows(cols, 8, 64);
  const int bands = (rows + bandRows - 1) / bandRows;
  auto darken = [&](const cv::Range& range) {
    cv::Mat thin, thick, ones, softened;
    std::vector<uchar> q(static_cast<size_t>(cols) * 3);
    for (int band = range.start; band < range.end; ++band) {
      const int begin = band * bandRows, end = std::min(begin + bandRows, rows);
      const int top = std::max(begin - kReach, 0), bottom = std::min(end + kReach, rows);
      const int above = std::max(top - kReach, 0), below = std::min(bottom + kReach, rows);
      UnpackBinaryRows(edgeBits, cols, above, below, thin);
      cv::dilate(thin, thick, kernel, cv::Point(-1, -1), 1, cv::BORDER_CONSTANT,
                 cv::morphologyDefaultBorderValue());
      ones.create(bottom - top, cols, CV_32F);
      for (int y = top; y < bottom; ++y) {
        const uchar* e = thick.ptr<uchar>(y - above);
        float* m = ones.ptr<float>(y - top);
        for (int x = 0; x < cols; ++x) m[x] = t.mask[e[x]];
      }
      cv::blur(ones.rowRange(begin - top, end - top), softened, cv::Size(5, 5), cv::Point(-1, -1),
               cv::BORDER_DEFAULT);
      for (int y = begin; y < end; ++y) {
        uchar* row = smooth.ptr<uchar>(y);
        for (size_t i = 0; i < q.size(); ++i) q[i] = t.quantised[row[i]];
        DarkenRow(q.data(), softened.ptr<float>(y - begin), row, cols);
      }
    }
  };
  if (static_cast<long long>(rows) * cols < 32 * 1024) {
    darken(cv::Range(0, bands));
  } else {
    cv::parallel_for_(cv::Range(0, bands), darken);
  }
  return smooth;
}

}  // namespace fx
