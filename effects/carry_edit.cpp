#include "effects/carry_edit.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include <opencv2/imgproc.hpp>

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

cv::Mat BoxMean(const cv::Mat& m, int radius = kRadius) {
  cv::Mat out;
  cv::boxFilter(m, out, CV_32F, cv::Size(2 * radius + 1, 2 * radius + 1), cv::Point(-1, -1), true,
                cv::BORDER_REFLECT);
  return out;
}

// The edit's slope fitted over windows of `radius`, written over `out`:
//   (cov(guide, edit) + weight * prior) / (var(guide) + weight)
// with the prior's slope 0 where `prior` is empty. One pass over the four
// window means, without the whole-picture temporaries of matrix algebra,
// which at the fitted size cost a few tens of megabytes each Save.
void FitSlope(const cv::Mat& guide, const cv::Mat& edited, const cv::Mat& ge, const cv::Mat& gg, int radius,
              const cv::Mat& prior, float weight, cv::Mat& out) {
  const cv::Mat meanG = BoxMean(guide, radius), meanE = BoxMean(edited, radius);
  const cv::Mat meanGE = BoxMean(ge, radius), meanGG = BoxMean(gg, radius);
  out.create(guide.size(), guide.type());
  const int n = guide.cols * guide.channels();
  for (int y = 0; y < guide.rows; ++y) {
    const float *mg = meanG.ptr<float>(y), *me = meanE.ptr<float>(y);
    const float *mge = meanGE.ptr<float>(y), *mgg = meanGG.ptr<float>(y);
    const float* p = prior.empty() ? nullptr : prior.ptr<float>(y);
    float* o = out.ptr<float>(y);
    for (int i = 0; i < n; ++i) {
      const float cov = mge[i] - mg[i] * me[i], var = mgg[i] - mg[i] * mg[i];
      o[i] = (cov + (p ? weight * p[i] : 0.0f)) / (var + weight);
    }
  }
}

// The edit's slope per pixel and channel, smoothed as the guided filter
// smooths its coefficients.
cv::Mat Slope(const cv::Mat& guide, const cv::Mat& edited) {
  const cv::Mat ge = guide.mul(edited), gg = guide.mul(guide);
  // The wide slope is pulled to zero where even the wide window is flat (a
  // plain wall: its noise stays flattened).
  cv::Mat wide, a;
  FitSlope(guide, edited, ge, gg, kWideRadius, cv::Mat(), kEps, wide);
  FitSlope(guide, edited, ge, gg, kRadius, wide, kPrior, a);
  return BoxMean(a);
}

// One row of a small float map enlarged across.
void EnlargeRow(const float* src, int channels, const std::vector<Taps>& xTaps, float* dst) {
  const int cols = static_cast<int>(xTaps.size());
  for (int x = 0; x < cols; ++x) {
    const Taps& t = xTaps[x];
    for (int c = 0; c < channels; ++c)
      dst[x * channels + c] = t.w[0] * src[t.i[0] * channels + c] + t.w[1] * src[t.i[1] * channels + c] +
                              t.w[2] * src[t.i[2] * channels + c] + t.w[3] * src[t.i[3] * channels + c];
  }
}

// A small float map enlarged, one output row at a time: its small rows
// enlarged across as a band walks down them, each once.
class EnlargedMap {
 public:
  EnlargedMap(const cv::Mat& map, const std::vector<Taps>& xTaps)
      : m_map(map), m_xTaps(xTaps), m_width(static_cast<int>(xTaps.size()) * map.channels()) {
    for (auto& row : m_rows) row.resize(m_width);
  }

  // Output row `t` into `out` (m_width floats).
  void Row(const Taps& t, float* out) {
    const float* r[4];
    for (int k = 0; k < 4; ++k) r[k] = SmallRow(t.i[k]);
    for (int i = 0; i < m_width; ++i)
      out[i] = t.w[0] * r[0][i] + t.w[1] * r[1][i] + t.w[2] * r[2][i] + t.w[3] * r[3][i];
  }

 private:
  // The four rows a tap reads are consecutive, so five slots keyed by the
  // row's number modulo five never make two of them collide.
  static constexpr int kSlots = 5;
  const float* SmallRow(int i) {
    const int slot = i % kSlots;
    if (m_index[slot] != i) {
      EnlargeRow(m_map.ptr<float>(i), m_map.channels(), m_xTaps, m_rows[slot].data());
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
  cv::Mat guide, edit;
  guideSmall.convertTo(guide, CV_32F);
  edited.convertTo(edit, CV_32F);
  // The slope is fitted on the small pictures whole, whatever part is
  // asked for; each output pixel then reads only its own pixel of `part`
  // and the taps of its own place, so a part is the whole's pixels there.
  const cv::Mat slope = Slope(guide, edit);

  const std::vector<Taps> allX = CubicTaps(small.cols, whole.width);
  const std::vector<Taps> allY = CubicTaps(small.rows, whole.height);
  const std::vector<Taps> xTaps(allX.begin() + at.x, allX.begin() + at.x + at.width);
  const std::vector<Taps> yTaps(allY.begin() + at.y, allY.begin() + at.y + at.height);
  cv::Mat out(part.size(), CV_MAKETYPE(CV_8U, channels));
  const int width = part.cols * channels;
  // A grey picture given colour: each channel reads the one grey sample.
  const int fullStep = channels == part.channels() || toGrey ? 1 : 0;

  constexpr int kBandRows = 32;
  const int bands = (part.rows + kBandRows - 1) / kBandRows;
  cv::parallel_for_(cv::Range(0, bands), [&](const cv::Range& range) {
    EnlargedMap editMap(edit, xTaps), slopeMap(slope, xTaps), guideMap(guide, xTaps);
    std::vector<float> e(width), a(width), g(width);
    cv::Mat greyBand;
    for (int band = range.start; band < range.end; ++band) {
      const int y0 = band * kBandRows, y1 = std::min(part.rows, y0 + kBandRows);
      if (toGrey) cv::cvtColor(part.rowRange(y0, y1), greyBand, cv::COLOR_BGR2GRAY);
      for (int y = y0; y < y1; ++y) {
        editMap.Row(yTaps[y], e.data());
        slopeMap.Row(yTaps[y], a.data());
        guideMap.Row(yTaps[y], g.data());
        const uchar* f = toGrey ? greyBand.ptr<uchar>(y - y0) : part.ptr<uchar>(y);
        uchar* o = out.ptr<uchar>(y);
        if (fullStep) {
          for (int i = 0; i < width; ++i) o[i] = cv::saturate_cast<uchar>(e[i] + a[i] * (f[i] - g[i]));
        } else {
          for (int i = 0; i < width; ++i) o[i] = cv::saturate_cast<uchar>(e[i] + a[i] * (f[i / 3] - g[i]));
        }
      }
    }
  });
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
