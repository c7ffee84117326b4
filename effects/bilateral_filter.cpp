#include "effects/bilateral_filter.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <limits>
#include <vector>

#include <opencv2/core/utility.hpp>
#include <opencv2/imgproc.hpp>

#include "effects/bilateral_kernel.h"

namespace fx {
namespace {

std::atomic<BilateralCode> chosenCode{BilateralCode::kFastest};

// The kernel reproduces the arithmetic of OpenCV 4.6's AVX2 code, which the
// library runs where these same checks pass (they also honour
// cv::setUseOptimized and OPENCV_CPU_DISABLE). Anywhere else the library
// computes other floats, and only the library itself gives its bytes.
bool LibraryRunsItsAvx2Code() {
#ifdef ORLENA_AVX2_KERNEL
  return cv::getVersionMajor() == 4 && cv::getVersionMinor() == 6 && cv::checkHardwareSupport(CV_CPU_AVX2) &&
         cv::checkHardwareSupport(CV_CPU_FMA3);
#else
  return false;
#endif
}

#ifdef ORLENA_AVX2_KERNEL  // the rest feeds the kernels, which only x86-64 builds have
using BandKernel = void (*)(const bilateral::Planes&, const bilateral::Weights&, int, const bilateral::Scratch&,
                            uint8_t*, std::ptrdiff_t);

bool ProcessorHasAvx512() {
  return cv::checkHardwareSupport(CV_CPU_AVX_512F) && cv::checkHardwareSupport(CV_CPU_AVX_512BW);
}

// Both kernels do the library's AVX2 arithmetic and give the same bytes.
// Which is faster depends on the processor (some run AVX-512 at half width
// and gather slowly) and on the photo (a busy one sends the AVX-512 kernel
// to its gathers more often), so kFastest takes the one that was faster
// the first time it ran here: nullptr until then.
std::atomic<BandKernel> measuredFastest{nullptr};

// `timeOnce` filters a small piece of the photo with a kernel and returns
// how long that took; it is only called when the choice is still open.
template <typename TimeOnce>
BandKernel ChosenKernel(TimeOnce&& timeOnce, bool pieceWorthTiming) {
  const BilateralCode code = chosenCode.load();
  if (code == BilateralCode::kAvx2 || !ProcessorHasAvx512()) return bilateral::FilterBandAvx2;
  if (code == BilateralCode::kAvx512) return bilateral::FilterBandAvx512;
  if (const BandKernel known = measuredFastest.load()) return known;
  if (!pieceWorthTiming) return bilateral::FilterBandAvx512;  // too small to tell them apart; decide on a real photo
  // In turns, the best of three each: a run the machine's other work
  // delayed does not decide it.
  double avx2 = std::numeric_limits<double>::infinity(), avx512 = avx2;
  for (int turn = 0; turn < 3; ++turn) {
    avx2 = std::min(avx2, timeOnce(bilateral::FilterBandAvx2));
    avx512 = std::min(avx512, timeOnce(bilateral::FilterBandAvx512));
  }
  const BandKernel faster = avx512 < avx2 ? bilateral::FilterBandAvx512 : bilateral::FilterBandAvx2;
  measuredFastest.store(faster);
  return faster;
}

// The weights as the library makes them: the same parameter defaults, the
// same double expressions rounded to float, neighbours in the same order.
struct Tables {
  int radius = 1;
  std::vector<float> colour, space;
  std::vector<int> dy, dx, pair, ahead;

  bilateral::Weights View() const {
    return {colour.data(), space.data(), dy.data(), dx.data(), pair.data(), static_cast<int>(space.size()),
            ahead.data(), static_cast<int>(ahead.size()), radius};
  }
};

Tables MakeTables(int d, double sigmaColor, double sigmaSpace) {
  if (sigmaColor <= 0) sigmaColor = 1;
  if (sigmaSpace <= 0) sigmaSpace = 1;
  const double colourCoeff = -0.5 / (sigmaColor * sigmaColor);
  const double spaceCoeff = -0.5 / (sigmaSpace * sigmaSpace);
  Tables t;
  t.radius = std::max(d <= 0 ? cvRound(sigmaSpace * 1.5) : d / 2, 1);
  t.colour.resize(3 * 256);
  for (int i = 0; i < 3 * 256; ++i) t.colour[i] = static_cast<float>(std::exp(i * i * colourCoeff));
  for (int i = -t.radius; i <= t.radius; ++i) {
    for (int j = -t.radius; j <= t.radius; ++j) {
      const double r = std::sqrt(static_cast<double>(i) * i + static_cast<double>(j) * j);
      if (r > t.radius) continue;
      t.space.push_back(static_cast<float>(std::exp(r * r * spaceCoeff)));
      t.dy.push_back(i);
      t.dx.push_back(j);
    }
  }
  // The disc is symmetric: each neighbour behind has its mirror ahead.
  const int count = static_cast<int>(t.space.size());
  t.pair.assign(count, -1);
  for (int k = 0; k < count; ++k) {
    if (t.dy[k] > 0 || (t.dy[k] == 0 && t.dx[k] > 0)) {
      t.pair[k] = static_cast<int>(t.ahead.size());
      t.ahead.push_back(k);
    }
  }
  for (int k = 0; k < count; ++k) {
    if (t.dy[k] < 0 || (t.dy[k] == 0 && t.dx[k] < 0))
      t.pair[k] = t.pair[count - 1 - k];  // the library's order lists the disc symmetrically
  }
  return t;
}

// The photo with `pad` rows and columns of border around it, read as
// cv::copyMakeBorder would make them but without making that copy: each row
// and border column outside the photo names the one inside it repeats, or
// none for the zeros of BORDER_CONSTANT.
class BorderedView {
 public:
  BorderedView(const cv::Mat& image, int pad, int borderType)
      : image_(image), pad_(pad), borderType_(borderType & ~cv::BORDER_ISOLATED) {
    for (int x = 0; x < pad; ++x) {
      left_.push_back(cv::borderInterpolate(x - pad, image.cols, borderType_));
      right_.push_back(cv::borderInterpolate(image.cols + x, image.cols, borderType_));
    }
  }
  int Cols() const { return image_.cols + 2 * pad_; }
  int Pad() const { return pad_; }
  int InnerCols() const { return image_.cols; }
  // Row `y` of the bordered image; nullptr for a row of zeros.
  const uchar* Row(int y) const {
    const int inside = cv::borderInterpolate(y - pad_, image_.rows, borderType_);
    return inside < 0 ? nullptr : image_.ptr<uchar>(inside);
  }
  const std::vector<int>& LeftCols() const { return left_; }
  const std::vector<int>& RightCols() const { return right_; }

 private:
  const cv::Mat& image_;
  int pad_;
  int borderType_;
  std::vector<int> left_, right_;  // the photo's column for each border column, -1 for zeros
};

// Rows [top, top + rows) and columns [first, first + count) of the bordered
// photo split into the kernel's planes, with `margin` zero columns on the
// left and zeros past the right up to `stride`, into a buffer of this
// thread that is kept from call to call (a fresh one would cost its page
// faults every time).
bilateral::Planes MakePlanes(const BorderedView& view, int top, int rows, int margin, int stride, int first,
                             int count) {
  thread_local cv::Mat buffer;
  if (buffer.rows < 4 * rows || buffer.cols != stride) buffer.create(4 * rows, stride, CV_32SC1);
  uint32_t* packed = buffer.ptr<uint32_t>(0);
  float* blue = buffer.ptr<float>(rows);
  float* green = buffer.ptr<float>(2 * rows);
  float* red = buffer.ptr<float>(3 * rows);
  const int pad = view.Pad(), inner = view.InnerCols(), end = first + count;
  // The bordered columns asked for: left border, the photo's own, right border.
  const int photoBegin = std::clamp(pad, first, end), photoEnd = std::clamp(pad + inner, first, end);
  for (int y = 0; y < rows; ++y) {
    const uchar* in = view.Row(top + y);
    const std::ptrdiff_t row = static_cast<std::ptrdiff_t>(y) * stride + margin - first;  // + bordered column
    auto put = [&](std::ptrdiff_t at, const uchar* sample) {
      const uint32_t b = sample ? sample[0] : 0, g = sample ? sample[1] : 0, r = sample ? sample[2] : 0;
      packed[at] = b | g << 8 | r << 16;
      blue[at] = static_cast<float>(b);
      green[at] = static_cast<float>(g);
      red[at] = static_cast<float>(r);
    };
    // The margins, the border columns, then the photo's own columns.
    const std::ptrdiff_t rowStart = static_cast<std::ptrdiff_t>(y) * stride;
    for (const auto& [from, n] : {std::pair<int, int>{0, margin}, {margin + count, stride - margin - count}})
      for (int x = from; x < from + n; ++x) put(rowStart + x, nullptr);
    for (int j = first; j < photoBegin; ++j) {
      const int l = view.LeftCols()[j];
      put(row + j, in && l >= 0 ? in + 3 * l : nullptr);
    }
    for (int j = photoEnd; j < end; ++j) {
      const int r = view.RightCols()[j - pad - inner];
      put(row + j, in && r >= 0 ? in + 3 * r : nullptr);
    }
    if (!in) {
      for (int j = photoBegin; j < photoEnd; ++j) put(row + j, nullptr);
      continue;
    }
    for (int j = photoBegin; j < photoEnd; ++j) {
      const std::ptrdiff_t at = row + j;
      const uchar* sample = in + 3 * (j - pad);
      const uint32_t b = sample[0], g = sample[1], r = sample[2];
      packed[at] = b | g << 8 | r << 16;
      blue[at] = static_cast<float>(b);
      green[at] = static_cast<float>(g);
      red[at] = static_cast<float>(r);
    }
  }
  return {packed, blue, green, red, stride, 0, 0};
}

// Output rows are filtered in bands of the photo's rows and strips of its
// columns, each from planes of its own pixels and their borders. The
// weights of the radius rows above a band are looked up again for each of
// its tiles, so bands are thick; but the pieces are handed out to the
// workers one at a time, as each finishes the last, so there are a few for
// each worker: one piece a worker waits for the slowest (a worker the
// machine's other work holds up leaves the rest idle).
constexpr int kPiecesPerWorker = 4;
// Each worker's planes hold a band's rows of a strip: about 1 MB at this
// height, whatever the photo's size.
constexpr int kThickestBand = 128;

int BandCount(int rows, int strips, int radius) {
  const int workers = std::max(cv::getNumThreads(), 1);
  const int wanted = (workers * kPiecesPerWorker + strips - 1) / strips;
  const int fewest = (rows + kThickestBand - 1) / kThickestBand;
  // Thinner than this, the rows looked up again above each band would
  // cost more than the waiting they save.
  const int most = std::max(fewest, rows / std::max(4 * radius, 16));
  return std::min(rows, std::clamp(wanted, fewest, most));
}

constexpr int kTileCols = 256;  // the shared weights of a tile stay in the worker's cache
// A band's planes are made and filtered this many columns at a time (whole
// tiles, so the tiles and their sums are those of the whole band): each
// worker's buffer is then about 1 MB whatever the photo's width, where a
// band of a 12000-pixel-wide photo took 22 MB a worker.
constexpr int kStripCols = 2 * kTileCols;
// The kernels are timed on this many rows of one tile: a few tenths of a
// millisecond each, once in a process.
constexpr int kProbeRows = 16;

void FilterWithOurKernel(const cv::Mat& src, cv::Mat& dst, int d, double sigmaColor, double sigmaSpace,
                         int borderType) {
  const Tables t = MakeTables(d, sigmaColor, sigmaSpace);
  const bilateral::Weights weights = t.View();
  const int r = t.radius;
  // A region's border comes from the pixels around it, as the library
  // takes it; only then is the bordered copy made (and kept, for the same
  // reason as the planes). A whole photo is read in place.
  const bool aroundRegion = src.isSubmatrix() && !(borderType & cv::BORDER_ISOLATED);
  thread_local cv::Mat bordered;
  if (aroundRegion) cv::copyMakeBorder(src, bordered, r, r, r, r, borderType);
  const BorderedView view = aroundRegion ? BorderedView(bordered, 0, borderType) : BorderedView(src, r, borderType);
  const int stride = (std::min(src.cols, kStripCols) + 4 * r + 16 + 7) / 8 * 8;
  const std::ptrdiff_t sharedStride = (kTileCols + 2 * r + 7) / 8 * 8 + 8;
  const std::size_t sharedFloats = ((r + 1) * t.ahead.size() + 1) * sharedStride;

  dst.create(src.size(), src.type());
  // The kernels are timed on a piece from the middle of the photo, more
  // like the rest of it than a corner of sky; the piece is filtered again
  // below, to the same bytes.
  const int probeRows = std::min(src.rows, kProbeRows), probeCols = std::min(src.cols, kTileCols);
  const int probeTop = (src.rows - probeRows) / 2, probeLeft = (src.cols - probeCols) / 2;
  auto timeOnce = [&](BandKernel kernel) {
    std::vector<float> shared(sharedFloats);
    std::vector<const float*> rowWeights(t.space.size());
    const bilateral::Scratch scratch{shared.data(), sharedStride, kTileCols, rowWeights.data()};
    const auto start = std::chrono::steady_clock::now();
    bilateral::Planes planes = MakePlanes(view, probeTop, probeRows + 2 * r, r, stride, probeLeft, probeCols + 2 * r);
    planes.origin = r * stride + 2 * r;
    planes.rows = probeRows;
    kernel(planes, weights, probeCols, scratch, dst.ptr(probeTop) + 3 * probeLeft, dst.step);
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  };
  const BandKernel filterBand = ChosenKernel(timeOnce, probeRows == kProbeRows && probeCols == kTileCols);
  const int strips = (src.cols + kStripCols - 1) / kStripCols;
  const int bands = BandCount(src.rows, strips, r);
  cv::parallel_for_(cv::Range(0, bands * strips), [&](const cv::Range& range) {
    thread_local std::vector<float> shared;
    thread_local std::vector<const float*> rowWeights;
    shared.resize(std::max(shared.size(), sharedFloats));
    rowWeights.resize(std::max(rowWeights.size(), t.space.size()));
    const bilateral::Scratch scratch{shared.data(), sharedStride, kTileCols, rowWeights.data()};
    for (int piece = range.start; piece < range.end; ++piece) {
      const int band = piece / strips, left = piece % strips * kStripCols;
      const int top = static_cast<int>(static_cast<long long>(src.rows) * band / bands);
      const int rows = static_cast<int>(static_cast<long long>(src.rows) * (band + 1) / bands) - top;
      const int cols = std::min(kStripCols, src.cols - left);
      bilateral::Planes planes = MakePlanes(view, top, rows + 2 * r, r, stride, left, cols + 2 * r);
      planes.origin = r * stride + 2 * r;
      planes.rows = rows;
      filterBand(planes, weights, cols, scratch, dst.ptr(top) + 3 * left, dst.step);
    }
  }, bands * strips);
}
#endif

}  // namespace

void BilateralFilter(const cv::Mat& src, cv::Mat& dst, int d, double sigmaColor, double sigmaSpace,
                     int borderType) {
  if (src.type() != CV_8UC3 || src.empty() || src.data == dst.data || !OurBilateralKernelRuns()) {
    cv::bilateralFilter(src, dst, d, sigmaColor, sigmaSpace, borderType);
    return;
  }
#ifdef ORLENA_AVX2_KERNEL
  FilterWithOurKernel(src, dst, d, sigmaColor, sigmaSpace, borderType);
#endif
}

BilateralCode UseBilateralCode(BilateralCode code) { return chosenCode.exchange(code); }

bool OurBilateralKernelRuns() {
  return chosenCode.load() != BilateralCode::kLibrary && LibraryRunsItsAvx2Code();
}

}  // namespace fx
