#include "effects/carry_edit.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include <opencv2/core/hal/intrin.hpp>
#include <opencv2/core/utility.hpp>
#include <opencv2/imgproc.hpp>

#ifdef ORLENA_AVX2_KERNEL
#include "effects/carry_row_avx2.h"
#endif

namespace fx {
namespace {

// The fit's window is (2 * kRadius + 1) small pixels square; kEps, in
// squared 8-bit levels, keeps the slope of flat patches (noise) near zero
// without pulling that of real detail away from the edit's (for the wide
// fit below; the local one leans on the wide slope instead of on zero).
constexpr int kRadius = 2;
constexpr float kEps = 16.0f;
// A window that is flat on the small picture says nothing of what the edit
// does to detail, yet the photo may have detail there: fine print whose
// strokes fell between the photo pixels the fitted copy was sampled from.
// Pulled to zero, its slope dropped the print in patches; instead it leans
// on the slope fitted over a wider window (kWideRadius) as strongly as on
// kPrior squared levels of variance of its own. Texture stronger than that
// (about 8 levels) keeps its own slope.
constexpr int kWideRadius = 8;
constexpr float kPrior = 64.0f;

// Where an enlarged pixel falls among the small ones, as cv::resize's
// INTER_CUBIC places it: four neighbours (repeated at the edges) and their
// weights. Cubic rather than linear: the enlarged picture, scaled down
// again, is the small one with less blur.
struct Taps {
  int i[4];
  float w[4];
};

std::vector<Taps> CubicTaps(int small, int large) {
  constexpr float A = -0.75f;  // the library's cubic
  std::vector<Taps> taps(large);
  const double scale = static_cast<double>(small) / large;
  for (int i = 0; i < large; ++i) {
    const double s = (i + 0.5) * scale - 0.5;
    const int i0 = static_cast<int>(std::floor(s));
    const float x = static_cast<float>(s - i0);
    Taps& t = taps[i];
    t.w[0] = ((A * (x + 1) - 5 * A) * (x + 1) + 8 * A) * (x + 1) - 4 * A;
    t.w[1] = ((A + 2) * x - (A + 3)) * x * x + 1;
    t.w[2] = ((A + 2) * (1 - x) - (A + 3)) * (1 - x) * (1 - x) + 1;
    t.w[3] = 1.0f - t.w[0] - t.w[1] - t.w[2];
    for (int k = 0; k < 4; ++k) t.i[k] = std::clamp(i0 - 1 + k, 0, small - 1);
  }
  return taps;
}

// The mean of each window of `radius` into `out`. `m` may be a band of a
// larger map: the rows around the band are then read as the window reaches
// them, and only past the map's edges is it reflected, so a band's means
// are those of the whole map.
void BoxMean(const cv::Mat& m, int radius, cv::Mat& out) {
  cv::boxFilter(m, out, CV_32F, cv::Size(2 * radius + 1, 2 * radius + 1), cv::Point(-1, -1), true,
                cv::BORDER_REFLECT);
}

// The edit's slope fitted over windows of `radius`, written over `out`:
//   (cov(guide, edit) + weight * prior) / (var(guide) + weight)
// with the prior's slope 0 where `prior` is empty. One pass over the four
// window means (kept in `means` from band to band), without the temporaries
// of matrix algebra.
void FitSlope(const cv::Mat& guide, const cv::Mat& edited, const cv::Mat& ge, const cv::Mat& gg, int radius,
              const cv::Mat& prior, float weight, cv::Mat (&means)[4], cv::Mat& out) {
  BoxMean(guide, radius, means[0]);
  BoxMean(edited, radius, means[1]);
  BoxMean(ge, radius, means[2]);
  BoxMean(gg, radius, means[3]);
  out.create(guide.size(), CV_MAKETYPE(CV_32F, guide.channels()));
  const int n = guide.cols * guide.channels();
  for (int y = 0; y < guide.rows; ++y) {
    const float *mg = means[0].ptr<float>(y), *me = means[1].ptr<float>(y);
    const float *mge = means[2].ptr<float>(y), *mgg = means[3].ptr<float>(y);
    const float* p = prior.empty() ? nullptr : prior.ptr<float>(y);
    float* o = out.ptr<float>(y);
    for (int i = 0; i < n; ++i) {
      const float cov = mge[i] - mg[i] * me[i], var = mgg[i] - mg[i] * mg[i];
      o[i] = (cov + (p ? weight * p[i] : 0.0f)) / (var + weight);
    }
  }
}

// The mean of each window of kRadius around rows [y0, y1) of a float map,
// reflected past the map's edges as BoxMean reflects them, into `out`.
// `band` holds the map's rows from `bandTop` on, as far as the windows
// reach. The library sums floats in doubles; in floats, as here, the sums
// of this one smoothing step cost a fifth of the time, and the slope they
// smooth needs no more than a float's precision.
void SlopeMean(const cv::Mat& band, int bandTop, int mapRows, int y0, int y1, std::vector<float>& across,
               cv::Mat& out) {
  constexpr int kSide = 2 * kRadius + 1;
  static_assert(kSide == 5, "the sums below are written out for five rows and columns");
  const int channels = band.channels(), cols = band.cols, n = cols * channels;
  across.resize(static_cast<std::size_t>(cols + 2 * kRadius) * channels);
  const float scale = 1.0f / (kSide * kSide);
  for (int y = y0; y < y1; ++y) {
    const float* r[kSide];
    for (int k = 0; k < kSide; ++k)
      r[k] = band.ptr<float>(cv::borderInterpolate(y - kRadius + k, mapRows, cv::BORDER_REFLECT) - bandTop);
    // Down the window's rows, into the middle of `across`, then its
    // reflected columns on both sides, then across the window's columns.
    float* middle = across.data() + kRadius * channels;
    for (int i = 0; i < n; ++i) middle[i] = r[0][i] + r[1][i] + r[2][i] + r[3][i] + r[4][i];
    for (int x = -kRadius; x < 0; ++x)
      for (int c = 0; c < channels; ++c) {
        middle[x * channels + c] = middle[cv::borderInterpolate(x, cols, cv::BORDER_REFLECT) * channels + c];
        middle[(cols - 1 - x) * channels + c] =
            middle[cv::borderInterpolate(cols - 1 - x, cols, cv::BORDER_REFLECT) * channels + c];
      }
    const float* p = across.data();
    float* o = out.ptr<float>(y - y0);
    for (int i = 0; i < n; ++i)
      o[i] = (p[i] + p[i + channels] + p[i + 2 * channels] + p[i + 3 * channels] + p[i + 4 * channels]) * scale;
  }
}

// The edit's slope per pixel and channel, smoothed as the guided filter
// smooths its coefficients, into `slope`, and the offset that goes with it,
// edit - slope * guide, into `offset` (floats). `guide` and `edit` are the
// 8-bit pictures themselves, and their products 16-bit: the window sums
// are then integers, exact and several times faster than sums of floats.
// Made in bands of rows over the workers, each from the rows its windows
// reach: whole-map temporaries (a dozen the size of the fitted picture in
// floats) cost more in page faults than their arithmetic, and on one
// thread were most of a Save.
void SlopeAndOffset(const cv::Mat& guide, const cv::Mat& edit, cv::Mat& slope, cv::Mat& offset) {
  const int type = CV_MAKETYPE(CV_32F, guide.channels());
  slope.create(guide.size(), type);
  offset.create(guide.size(), type);
  // Bands of about 64 rows, as many for each worker (the picture is small:
  // one worker's extra band would be a fifth of the time).
  const int rows = guide.rows, n = guide.cols * guide.channels();
  const int workers = std::max(cv::getNumThreads(), 1);
  const int bands = std::min(rows, workers * std::max(1, (rows + 64 * workers - 1) / (64 * workers)));
  cv::parallel_for_(cv::Range(0, bands), [&](const cv::Range& range) {
    cv::Mat ge, gg, wide, a, means[4];
    std::vector<float> across;
    for (int band = range.start; band < range.end; ++band) {
      const int y0 = rows * band / bands, y1 = rows * (band + 1) / bands;
      // The slope is smoothed over kRadius rows around the band, fitted
      // over windows as far as kWideRadius around those.
      const int fitTop = std::max(0, y0 - kRadius), fitEnd = std::min(rows, y1 + kRadius);
      const int top = std::max(0, fitTop - kWideRadius), end = std::min(rows, fitEnd + kWideRadius);
      cv::multiply(guide.rowRange(top, end), edit.rowRange(top, end), ge, 1.0, CV_16U);
      cv::multiply(guide.rowRange(top, end), guide.rowRange(top, end), gg, 1.0, CV_16U);
      const cv::Mat g = guide.rowRange(fitTop, fitEnd), e = edit.rowRange(fitTop, fitEnd);
      const cv::Range fitRows(fitTop - top, fitEnd - top);
      // The wide slope is pulled to zero where even the wide window is flat
      // (a plain wall: its noise stays flattened).
      FitSlope(g, e, ge.rowRange(fitRows), gg.rowRange(fitRows), kWideRadius, cv::Mat(), kEps, means, wide);
      FitSlope(g, e, ge.rowRange(fitRows), gg.rowRange(fitRows), kRadius, wide, kPrior, means, a);
      cv::Mat bandSlope = slope.rowRange(y0, y1);
      SlopeMean(a, fitTop, rows, y0, y1, across, bandSlope);
      for (int y = y0; y < y1; ++y) {
        const uchar *ev = edit.ptr<uchar>(y), *gv = guide.ptr<uchar>(y);
        const float* av = slope.ptr<float>(y);
        float* b = offset.ptr<float>(y);
        for (int i = 0; i < n; ++i) b[i] = ev[i] - av[i] * gv[i];
      }
    }
  });
}

// One row of a small float map enlarged across: `smallCols` pixels of
// `channels` floats into as many pixels as there are taps.
void EnlargeRow(const float* src, int smallCols, int channels, const std::vector<Taps>& xTaps, float* dst) {
  const int cols = static_cast<int>(xTaps.size());
  int x = 0;
#if CV_SIMD128
  if (channels == 3) {
    // A pixel's three floats and the next pixel's first, all four weighted
    // alike: the fourth lane is written over by the next pixel. So neither
    // the last pixel read nor the last written may be the row's last.
    using namespace cv;
    for (; x + 1 < cols && xTaps[x].i[3] + 1 < smallCols; ++x) {
      const Taps& t = xTaps[x];
      const v_float32x4 v = v_setall_f32(t.w[0]) * v_load(src + 3 * t.i[0]) +
                            v_setall_f32(t.w[1]) * v_load(src + 3 * t.i[1]) +
                            v_setall_f32(t.w[2]) * v_load(src + 3 * t.i[2]) +
                            v_setall_f32(t.w[3]) * v_load(src + 3 * t.i[3]);
      v_store(dst + 3 * x, v);
    }
  }
#endif
  for (; x < cols; ++x) {
    const Taps& t = xTaps[x];
    for (int c = 0; c < channels; ++c)
      dst[x * channels + c] = t.w[0] * src[t.i[0] * channels + c] + t.w[1] * src[t.i[1] * channels + c] +
                              t.w[2] * src[t.i[2] * channels + c] + t.w[3] * src[t.i[3] * channels + c];
  }
}

// A small float map enlarged across, one small row at a time as a band
// walks down them, each once; the rows an output row needs are then summed
// down by the caller.
class EnlargedRows {
 public:
  EnlargedRows(const cv::Mat& map, const std::vector<Taps>& xTaps)
      : m_map(map), m_xTaps(xTaps), m_width(static_cast<int>(xTaps.size()) * map.channels()) {
    for (auto& row : m_rows) row.resize(m_width);
  }

  // The four enlarged small rows output row `t` is made of.
  void RowsOf(const Taps& t, const float* rows[4]) {
    for (int k = 0; k < 4; ++k) rows[k] = SmallRow(t.i[k]);
  }

 private:
  // The four rows a tap reads are consecutive, so five slots keyed by the
  // row's number modulo five never make two of them collide.
  static constexpr int kSlots = 5;
  const float* SmallRow(int i) {
    const int slot = i % kSlots;
    if (m_index[slot] != i) {
      EnlargeRow(m_map.ptr<float>(i), m_map.cols, m_map.channels(), m_xTaps, m_rows[slot].data());
      m_index[slot] = i;
    }
    return m_rows[slot].data();
  }

  const cv::Mat& m_map;
  const std::vector<Taps>& m_xTaps;
  int m_width;
  std::vector<float> m_rows[kSlots];
  int m_index[kSlots] = {-1, -1, -1, -1, -1};
};

// Sample i of an output row: its four enlarged small rows weighted down.
inline float Down(const float* const r[4], const float w[4], int i) {
  return w[0] * r[0][i] + w[1] * r[1][i] + w[2] * r[2][i] + w[3] * r[3][i];
}

// One output row, o = round(up(offset) + up(slope) * f), from the enlarged
// small rows of both maps and the photo's row f, whose sample i is f[i],
// or f[i / 3] for a grey photo read as colour. 32 samples at a time with
// AVX2, then sixteen where the vector unit allows, every way to the same
// floats: this loop is most of a Save's work beside the write.
void CarryRow(const float* const offset[4], const float* const slope[4], const float w[4], const uchar* f,
              bool fGreyForColour, int width, uchar* o) {
  int i = 0;
#ifdef ORLENA_AVX2_KERNEL
  static const bool avx2 = cv::checkHardwareSupport(CV_CPU_AVX2);
  if (avx2 && !fGreyForColour) i = carry::CarryRowAvx2(offset, slope, w, f, width, o);
#endif
#if CV_SIMD128
  if (!fGreyForColour) {
    using namespace cv;
    const v_float32x4 w0 = v_setall_f32(w[0]), w1 = v_setall_f32(w[1]), w2 = v_setall_f32(w[2]),
                      w3 = v_setall_f32(w[3]);
    auto down = [&](const float* const r[4], int at) {
      return w0 * v_load(r[0] + at) + w1 * v_load(r[1] + at) + w2 * v_load(r[2] + at) + w3 * v_load(r[3] + at);
    };
    for (; i + 16 <= width; i += 16) {
      v_uint16x8 f0, f1;
      v_expand(v_load(f + i), f0, f1);
      v_uint32x4 q[4];
      v_expand(f0, q[0], q[1]);
      v_expand(f1, q[2], q[3]);
      v_int32x4 rounded[4];
      for (int k = 0; k < 4; ++k) {
        const v_float32x4 fv = v_cvt_f32(v_reinterpret_as_s32(q[k]));
        rounded[k] = v_round(down(offset, i + 4 * k) + down(slope, i + 4 * k) * fv);
      }
      v_store(o + i, v_pack_u(v_pack(rounded[0], rounded[1]), v_pack(rounded[2], rounded[3])));
    }
  }
#endif
  for (; i < width; ++i)
    o[i] = cv::saturate_cast<uchar>(Down(offset, w, i) + Down(slope, w, i) * f[fGreyForColour ? i / 3 : i]);
}

}  // namespace

cv::Mat CarryEdit(const cv::Mat& small, const cv::Mat& edited, const cv::Mat& full) {
  return CarryEditPart(small, edited, full, cv::Rect(cv::Point(), full.size()), full.size());
}

cv::Mat CarryEditPart(const cv::Mat& small, const cv::Mat& edited, const cv::Mat& part, const cv::Rect& at,
                      cv::Size whole) {
  CV_Assert(small.depth() == CV_8U && edited.depth() == CV_8U && part.depth() == CV_8U);
  CV_Assert(small.channels() == part.channels() && (small.channels() == 1 || small.channels() == 3));
  CV_Assert(edited.channels() == 1 || edited.channels() == 3);
  CV_Assert(small.size() == edited.size() && part.size() == at.size());
  CV_Assert((at & cv::Rect(cv::Point(), whole)) == at);
  if (small.size() == whole) return edited(at).clone();
  if (whole.width <= small.cols && whole.height <= small.rows) {
    // Nothing finer than the edit's pixels to bring back: the edit, shrunk.
    cv::Mat shrunk;
    cv::resize(edited, shrunk, whole, 0, 0, cv::INTER_AREA);
    return shrunk(at).clone();
  }

  const int channels = edited.channels();
  // The guide each output channel is fitted against: the same channel, or
  // grey where the edit made a colour picture grey, or the one grey channel
  // for every colour one.
  const bool toGrey = channels == 1 && small.channels() == 3;
  cv::Mat guideSmall;
  if (toGrey) {
    cv::cvtColor(small, guideSmall, cv::COLOR_BGR2GRAY);
  } else if (channels == 3 && small.channels() == 1) {
    cv::cvtColor(small, guideSmall, cv::COLOR_GRAY2BGR);
  } else {
    guideSmall = small;
  }
  // The guided filter's own form, out = up(a) * full + up(edit - a * guide),
  // which is up(edit) + up(a) * (full - up(guide)) but for how a varies
  // across a small pixel: two maps to enlarge instead of three. They are
  // fitted on the small pictures whole, whatever part is asked for; each
  // output pixel then reads only its own pixel of `part` and the taps of its
  // own place, so a part is the whole's pixels there.
  cv::Mat slope, offset;
  SlopeAndOffset(guideSmall, edited, slope, offset);

  const std::vector<Taps> allX = CubicTaps(small.cols, whole.width);
  const std::vector<Taps> allY = CubicTaps(small.rows, whole.height);
  const std::vector<Taps> xTaps(allX.begin() + at.x, allX.begin() + at.x + at.width);
  const std::vector<Taps> yTaps(allY.begin() + at.y, allY.begin() + at.y + at.height);
  cv::Mat out(part.size(), CV_MAKETYPE(CV_8U, channels));
  const int width = part.cols * channels;
  // A grey picture given colour: each channel reads the one grey sample.
  const bool greyForColour = channels != part.channels() && !toGrey;

  // Each band enlarges across the small rows it reads, three of them also
  // read by the band before: thick bands, a few for each worker.
  const int bandRows = std::clamp(part.rows / (4 * std::max(cv::getNumThreads(), 1)), 32, 256);
  const int bands = (part.rows + bandRows - 1) / bandRows;
  cv::parallel_for_(cv::Range(0, bands), [&](const cv::Range& range) {
    EnlargedRows offsetRows(offset, xTaps), slopeRows(slope, xTaps);
    cv::Mat greyBand;
    for (int band = range.start; band < range.end; ++band) {
      const int y0 = band * bandRows, y1 = std::min(part.rows, y0 + bandRows);
      if (toGrey) cv::cvtColor(part.rowRange(y0, y1), greyBand, cv::COLOR_BGR2GRAY);
      for (int y = y0; y < y1; ++y) {
        const float *b[4], *a[4];
        offsetRows.RowsOf(yTaps[y], b);
        slopeRows.RowsOf(yTaps[y], a);
        const uchar* f = toGrey ? greyBand.ptr<uchar>(y - y0) : part.ptr<uchar>(y);
        CarryRow(b, a, yTaps[y].w, f, greyForColour, width, out.ptr<uchar>(y));
      }
    }
  }, bands);
  return out;
}

void PaintMosaicEnlarged(cv::Mat& canvas, const cv::Mat& tiles, const std::vector<cv::Rect>& squares) {
  PaintMosaicEnlargedPart(canvas, cv::Point(), canvas.size(), tiles, squares);
}

void PaintMosaicEnlargedPart(cv::Mat& part, cv::Point at, cv::Size whole, const cv::Mat& tiles,
                             const std::vector<cv::Rect>& squares) {
  if (part.empty() || tiles.empty() || part.type() != tiles.type()) return;
  // The tile pixels under any square. A drag's squares lie a pixel apart
  // and mostly over one another; enlarged, each would be copied again and
  // again, so each canvas pixel is painted once instead, from the union.
  const cv::Rect bounds(0, 0, tiles.cols, tiles.rows);
  cv::Mat covered(tiles.size(), CV_8UC1, cv::Scalar(0));
  cv::Rect r;
  for (const cv::Rect& square : squares) {
    const cv::Rect inside = square & bounds;
    if (inside.empty()) continue;
    covered(inside).setTo(1);
    r = r.empty() ? inside : (r | inside);
  }
  if (r.empty()) return;
  // Formed as cv::resize forms them, so that each pixel takes the same cell.
  const double sx = 1.0 / (static_cast<double>(whole.width) / tiles.cols);
  const double sy = 1.0 / (static_cast<double>(whole.height) / tiles.rows);
  // INTER_NEAREST takes canvas pixel x from tile pixel floor(x * sx), which
  // never falls as x grows: the squares' canvas pixels lie in one run.
  auto source = [](int x, double s, int tilesSize) {
    return std::min(static_cast<int>(std::floor(x * s)), tilesSize - 1);
  };
  auto firstFrom = [&](int begin, double s, int canvasSize, int tilesSize) {
    int x = std::max(0, static_cast<int>(std::floor(begin / s)) - 2);
    while (x < canvasSize && source(x, s, tilesSize) < begin) ++x;
    return x;
  };
  // The whole picture's run of pixels, kept to the part's.
  const int x0 = std::max(at.x, firstFrom(r.x, sx, whole.width, tiles.cols));
  const int x1 = std::min(at.x + part.cols, firstFrom(r.x + r.width, sx, whole.width, tiles.cols));
  const int y0 = std::max(at.y, firstFrom(r.y, sy, whole.height, tiles.rows));
  const int y1 = std::min(at.y + part.rows, firstFrom(r.y + r.height, sy, whole.height, tiles.rows));
  if (x0 >= x1 || y0 >= y1) return;
  std::vector<int> columns(x1 - x0);
  for (int x = x0; x < x1; ++x) columns[x - x0] = source(x, sx, tiles.cols);
  const size_t pixel = part.elemSize();
  for (int y = y0; y < y1; ++y) {
    const int from = source(y, sy, tiles.rows);
    const uchar* src = tiles.ptr<uchar>(from);
    const uchar* under = covered.ptr<uchar>(from);
    uchar* dst = part.ptr<uchar>(y - at.y);
    for (int x = x0; x < x1; ++x) {
      const int c = columns[x - x0];
      if (under[c]) std::copy_n(src + c * pixel, pixel, dst + (x - at.x) * pixel);
    }
  }
}

}  // namespace fx
