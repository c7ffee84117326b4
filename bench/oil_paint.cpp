// Oil painting at brush 8 and the whole-picture mosaic on a 1536 x 806 photo:
// the fast path against the plain per-pixel one and the library's own effect.
#include <cstdio>
#include <string>

#include <opencv2/core.hpp>
#include <opencv2/imgcodecs.hpp>
#include <opencv2/imgproc.hpp>
#include <opencv2/xphoto/oilpainting.hpp>

#include "bench/timing.h"
#include "effects/mosaic.h"
#include "effects/oil_paint.h"
#include "effects/plain/mosaic_plain.h"
#include "effects/plain/oil_paint_plain.h"

// Returns 0 only when both fast paths give the same bytes as their plain forms. A difference or an
// unreadable photo gives 1, so the run also serves as a check of correctness.
int main(int argc, char** argv) {
  // The build passes this file by its full path, so the test photos lie beside it.
  const std::string here = __FILE__;
  const std::string path = argc > 1 ? std::string(argv[1])
                                    : here.substr(0, here.rfind('/')) + "/../tests/data/baboon.jpg";
  // IMREAD_COLOR turns grey or transparent files into three 8-bit channels, so the effects get the
  // same pixel type from whichever photo is named.
  const cv::Mat photo = cv::imread(path, cv::IMREAD_COLOR);
  if (photo.empty()) {
    std::fprintf(stderr, "cannot read %s\n", path.c_str());
    return 1;
  }
  cv::Mat src;
  cv::resize(photo, src, cv::Size(1536, 806), 0, 0, cv::INTER_LINEAR);
  const int brush = 8;

  // The timed calls write into these pictures, so the last result of each is still there to
  // compare once the timing is over.
  cv::Mat fast, plain, library, tiles, plainTiles;
  const double fastMs = bench::MedianMs([&] { fast = fx::OilPaint(src, brush); });
  const double plainMs = bench::MedianMs([&] { plain = fx::plain::OilPaint(src, brush); }, 3);
  const double libraryMs =
      bench::MedianMs([&] { cv::xphoto::oilPainting(src, library, 2 * brush + 1, 1); }, 3);
  const double mosaicMs = bench::MedianMs([&] { fx::MakeMosaic(src, tiles, 20); }, 21);
  const double plainMosaicMs =
      bench::MedianMs([&] { fx::plain::MakeMosaic(src, plainTiles, 20); }, 21);

  // NORM_INF is the largest absolute difference in any channel, so 0 means that every byte agrees;
  // one value off by 1 already fails. The library's painting is timed but not compared.
  const bool oilSame = cv::norm(fast, plain, cv::NORM_INF) == 0;
  const bool mosaicSame = cv::norm(tiles, plainTiles, cv::NORM_INF) == 0;
  std::printf("1536x806, %d threads\n", cv::getNumThreads());
  // The last column divides a time by the fast path's: 40 ms against 10 ms prints 4.0. The mosaic
  // rows further down divide by the mosaic's own fast time, not the oil painting's.
  std::printf("%-28s %10s %10s\n", "", "ms", "vs fast");
  std::printf("%-28s %10.1f %10s\n", "oil brush 8, fast", fastMs, "1.0");
  std::printf("%-28s %10.1f %10.1f  %s\n", "oil brush 8, plain", plainMs, plainMs / fastMs,
              oilSame ? "same bytes" : "DIFFERENT BYTES");
  std::printf("%-28s %10.1f %10.1f\n", "xphoto::oilPainting 17, 1", libraryMs,
              libraryMs / fastMs);
  std::printf("%-28s %10.2f %10s\n", "mosaic 20, fast", mosaicMs, "1.0");
  std::printf("%-28s %10.2f %10.1f  %s\n", "mosaic 20, plain", plainMosaicMs,
              plainMosaicMs / mosaicMs, mosaicSame ? "same bytes" : "DIFFERENT BYTES");
  return oilSame && mosaicSame ? 0 : 1;
}
