// Carrying an edit of a fitted picture over to the photo at its own size.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <vector>

#include <opencv2/core/utility.hpp>
#include <opencv2/imgproc.hpp>

#include "effects/carry_edit.h"
#if defined(__x86_64__)
#include "effects/carry_row_avx2.h"
#endif

namespace {

cv::Mat Noise(cv::Size size, int type) {
  cv::Mat m(size, type);
  cv::randu(m, 0, 256);
  return m;
}

cv::Mat Fitted(const cv::Mat& full, cv::Size size) {
  cv::Mat small;
  cv::resize(full, small, size, 0, 0, cv::INTER_LINEAR);
  return small;
}

// Where the edit changed nothing, the photo comes back as it was (within a
// few levels: the fit's regularisation keeps a slope a hair under one on
// noise); where it flattened the picture, the photo's detail does not; at
// the same size the edit is its own result.
TEST(CarryEdit, KeepsWhatTheEditKeptAndFlattensWhatItFlattened) {
  for (const int type : {CV_8UC1, CV_8UC3}) {
    SCOPED_TRACE(type);
    const cv::Mat full = Noise({400, 300}, type);
    const cv::Mat small = Fitted(full, {113, 85});
    const cv::Mat kept = fx::CarryEdit(small, small, full);
    EXPECT_LE(cv::norm(kept, full, cv::NORM_INF), 4.0);
    EXPECT_GT(cv::PSNR(kept, full), 50.0);

    const cv::Mat flat(small.size(), type, cv::Scalar::all(90));
    EXPECT_LE(cv::norm(fx::CarryEdit(small, flat, full), cv::Mat(full.size(), type, cv::Scalar::all(90)),
                       cv::NORM_INF),
              1.0);

    const cv::Mat edited = Noise(small.size(), type);
    EXPECT_EQ(cv::norm(fx::CarryEdit(small, edited, small), edited, cv::NORM_INF), 0.0);

    // Strokes one pixel wide on a blank page, which the fitted copy (each
    // of its pixels sampled from a few of the photo's) shows only some of:
    // where its window is blank, the edit's slope is that of the strokes
    // it did show, not zero.
    cv::Mat page(600, 800, type, cv::Scalar::all(235));
    for (int y = 20; y < page.rows - 20; y += 9) cv::line(page, {20, y}, {page.cols - 20, y + 5}, cv::Scalar::all(20));
    const cv::Mat fitted = Fitted(page, {120, 90});
    const cv::Mat keptPage = fx::CarryEdit(fitted, fitted, page);
    EXPECT_GT(cv::PSNR(keptPage, page), 45.0);
    EXPECT_LE(cv::norm(keptPage, page, cv::NORM_INF), 30.0);
  }
  // A colour picture made grey is carried against the photo's grey.
  const cv::Mat full = Noise({400, 300}, CV_8UC3);
  const cv::Mat small = Fitted(full, {113, 85});
  cv::Mat grey, fullGrey;
  cv::cvtColor(small, grey, cv::COLOR_BGR2GRAY);
  cv::cvtColor(full, fullGrey, cv::COLOR_BGR2GRAY);
  const cv::Mat carried = fx::CarryEdit(small, grey, full);
  ASSERT_EQ(carried.type(), CV_8UC1);
  EXPECT_LE(cv::norm(carried, fullGrey, cv::NORM_INF), 4.0);
  EXPECT_GT(cv::PSNR(carried, fullGrey), 45.0);
}

// An edit that scales and lifts every sample comes back as the same edit of
// the photo, for each pairing of the photo's and the edit's channels. The
// fitted copy is tall enough that its fit is made in several bands of rows,
// whose windows must read across the bands' edges as one whole fit would.
TEST(CarryEdit, ALinearEditComesBackAsThatEditOfThePhoto) {
  const struct {
    const char* name;
    int photoType, editChannels;
  } cases[] = {{"colour", CV_8UC3, 3}, {"grey", CV_8UC1, 1}, {"colour made grey", CV_8UC3, 1},
               {"grey given colour", CV_8UC1, 3}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const cv::Mat full = Noise({1000, 800}, c.photoType);
    const cv::Mat small = Fitted(full, {250, 200});
    cv::Mat smallIn = small, fullIn = full;
    if (c.editChannels != small.channels()) {
      const int code = c.editChannels == 1 ? cv::COLOR_BGR2GRAY : cv::COLOR_GRAY2BGR;
      cv::cvtColor(small, smallIn, code);
      cv::cvtColor(full, fullIn, code);
    }
    cv::Mat edited, expected;
    smallIn.convertTo(edited, -1, 0.5, 40);
    fullIn.convertTo(expected, -1, 0.5, 40);
    const cv::Mat carried = fx::CarryEdit(small, edited, full);
    ASSERT_EQ(carried.type(), expected.type());
    EXPECT_LE(cv::norm(carried, expected, cv::NORM_INF), 4.0);
    EXPECT_GT(cv::PSNR(carried, expected), 45.0);
  }
}

#if defined(__x86_64__)
// The AVX2 row loop gives the bytes of the per-sample formula: its packs
// reorder bytes within halves of the register, and its sums saturate at
// both ends and round halves to even.
TEST(CarryEdit, TheAvx2RowLoopGivesTheBytesOfTheFormula) {
  if (!cv::checkHardwareSupport(CV_CPU_AVX2)) GTEST_SKIP() << "this processor has no AVX2";
  constexpr int kWidth = 96 + 5;  // three whole vectors and a tail the loop leaves
  cv::RNG rng(7);
  std::vector<float> rows[8];
  for (auto& r : rows) {
    r.resize(kWidth);
    for (float& v : r) v = rng.uniform(-200.0f, 460.0f);
  }
  rows[0][3] = 12.5f;  // halves, after the weights below leave them alone
  rows[1][3] = rows[2][3] = rows[3][3] = 0.0f;
  rows[4][3] = rows[5][3] = rows[6][3] = rows[7][3] = 0.0f;
  rows[0][4] = 13.5f;
  rows[1][4] = rows[2][4] = rows[3][4] = 0.0f;
  rows[4][4] = rows[5][4] = rows[6][4] = rows[7][4] = 0.0f;
  const float* offset[4] = {rows[0].data(), rows[1].data(), rows[2].data(), rows[3].data()};
  const float* slope[4] = {rows[4].data(), rows[5].data(), rows[6].data(), rows[7].data()};
  const float w[4] = {1.0f, 0.3f, -0.2f, 0.15f};
  std::vector<uint8_t> f(kWidth), out(kWidth, 0);
  for (auto& v : f) v = static_cast<uint8_t>(rng.uniform(0, 256));
  const int done = fx::carry::CarryRowAvx2(offset, slope, w, f.data(), kWidth, out.data());
  ASSERT_EQ(done, 96);
  for (int i = 0; i < done; ++i) {
    auto down = [&](const float* const r[4]) { return w[0] * r[0][i] + w[1] * r[1][i] + w[2] * r[2][i] + w[3] * r[3][i]; };
    const float value = down(offset) + down(slope) * static_cast<float>(f[i]);
    const int expected = std::clamp(static_cast<int>(std::nearbyint(value)), 0, 255);
    EXPECT_EQ(out[i], expected) << "sample " << i << ", " << value;
  }
  EXPECT_EQ(out[3], 12);
  EXPECT_EQ(out[4], 14);
}
#endif

// Painting every square of the small mosaic onto the photo gives the
// mosaic enlarged as cv::resize's nearest neighbour enlarges it, for sizes
// whose ratios are not whole; a square paints only its own cells.
TEST(PaintMosaicEnlarged, PaintsTheSameCellsAsANearestNeighbourEnlargement) {
  const cv::Size sizes[][2] = {{{113, 85}, {400, 300}}, {{1074, 806}, {4000, 3000}}, {{37, 50}, {37, 50}},
                               {{99, 7}, {1000, 71}}};
  for (const auto& pair : sizes) {
    const cv::Mat tiles = Noise(pair[0], CV_8UC3);
    cv::Mat canvas(pair[1], CV_8UC3, cv::Scalar::all(0)), expected;
    fx::PaintMosaicEnlarged(canvas, tiles, {cv::Rect(0, 0, tiles.cols, tiles.rows)});
    cv::resize(tiles, expected, canvas.size(), 0, 0, cv::INTER_NEAREST);
    EXPECT_EQ(cv::norm(canvas, expected, cv::NORM_INF), 0.0) << pair[0] << " onto " << pair[1];

    const cv::Rect square(tiles.cols / 3, tiles.rows / 3, 5, 4);
    cv::Mat part(pair[1], CV_8UC3, cv::Scalar::all(0));
    fx::PaintMosaicEnlarged(part, tiles, {square});
    cv::Mat inSquare(tiles.size(), CV_8UC1, cv::Scalar(0)), mask, expectedPart(pair[1], CV_8UC3, cv::Scalar::all(0));
    inSquare(square).setTo(255);
    cv::resize(inSquare, mask, canvas.size(), 0, 0, cv::INTER_NEAREST);
    expected.copyTo(expectedPart, mask);
    EXPECT_EQ(cv::norm(part, expectedPart, cv::NORM_INF), 0.0) << "a square of " << pair[0];

    // A drag's squares, a pixel apart and cut at the edges, at once: each
    // pixel as the squares one by one paint it, and nothing else.
    const std::vector<cv::Rect> drag = {{-3, -2, 9, 8},
                                        {tiles.cols / 2, tiles.rows / 2, 6, 5},
                                        {tiles.cols / 2 + 1, tiles.rows / 2 + 1, 6, 5},
                                        {tiles.cols / 2 + 2, tiles.rows / 2 + 1, 6, 5},
                                        {tiles.cols - 4, tiles.rows - 3, 10, 10},
                                        {tiles.cols + 5, 0, 4, 4}};
    const cv::Mat photo = Noise(pair[1], CV_8UC3);
    cv::Mat atOnce = photo.clone(), oneByOne = photo.clone();
    fx::PaintMosaicEnlarged(atOnce, tiles, drag);
    for (const cv::Rect& r : drag) fx::PaintMosaicEnlarged(oneByOne, tiles, {r});
    EXPECT_EQ(cv::norm(atOnce, oneByOne, cv::NORM_INF), 0.0) << "a drag on " << pair[0];
    cv::Mat inDrag(tiles.size(), CV_8UC1, cv::Scalar(0)), dragMask;
    for (const cv::Rect& r : drag) inDrag(r & cv::Rect(0, 0, tiles.cols, tiles.rows)).setTo(255);
    cv::resize(inDrag, dragMask, canvas.size(), 0, 0, cv::INTER_NEAREST);
    cv::Mat expectedDrag = photo.clone();
    expected.copyTo(expectedDrag, dragMask);
    EXPECT_EQ(cv::norm(atOnce, expectedDrag, cv::NORM_INF), 0.0) << "a drag on " << pair[0];
  }
}

}  // namespace
