#pragma once
// What the vector kernel of the bilateral filter reads: one band of the
// bordered photo's rows, split into the planes the inner loop wants, and the
// weight tables. Plain pointers only: the kernel's file is compiled for AVX2
// and must not instantiate any inline function that the rest of the program
// could end up sharing (the linker keeps one copy, which could be the AVX2 one).
#include <cstddef>
#include <cstdint>

namespace fx::bilateral {

// A band of `rows` output rows with `radius` rows of the bordered photo above
// and below it, and columns from 2 * radius left of the photo's first to at
// least 2 * radius + 16 right of its last; what lies outside the bordered
// photo is 0. All planes share one layout.
struct Planes {
  const uint32_t* packed;  // blue | green << 8 | red << 16, for colour distances
  const float* blue;       // the same samples as floats, for the weighted sums
  const float* green;
  const float* red;
  std::ptrdiff_t stride;   // elements per row
  std::ptrdiff_t origin;   // element index of the band's first output pixel
  int rows;
};

// The library's tables. Neighbour k lies dy[k] rows and dx[k] columns from the
// pixel. A neighbour "ahead" (below, or to the right on the same row) has
// `pair` equal to its own position in `ahead`; one behind has the position
// of its mirror image there (the same space weight and, from the other
// pixel, the same colour distance); the centre has -1.
struct Weights {
  const float* colour;  // by |db| + |dg| + |dr|, 0..765
  const float* space;   // by neighbour, in the library's order
  const int* dy;
  const int* dx;
  const int* pair;
  int count;
  const int* ahead;     // the neighbours ahead, by position
  int aheadCount;
  int radius;
};

// The kernel's working memory. The band is filtered in tiles of `tileCols`
// columns (a multiple of 32); for each, `shared` holds the weights of the
// neighbours ahead for the last radius + 1 rows: (radius + 1) * aheadCount
// rows of `sharedStride` floats, at least tileCols + 2 * radius + 8, and one
// more row for the centre's weight. `rowWeights` has room for one pointer per
// neighbour.
struct Scratch {
  float* shared;
  std::ptrdiff_t sharedStride;
  int tileCols;
  const float** rowWeights;
};

// Filters the band into a `cols`-wide CV_8UC3 image whose first band row
// starts at dst. Needs AVX2 and FMA. Both give the same bytes.
void FilterBandAvx2(const Planes& planes, const Weights& weights, int cols, const Scratch& scratch,
                    uint8_t* dst, std::ptrdiff_t dstStep);
// The same, faster; needs AVX-512 F and BW as well.
void FilterBandAvx512(const Planes& planes, const Weights& weights, int cols, const Scratch& scratch,
                      uint8_t* dst, std::ptrdiff_t dstStep);

}  // namespace fx::bilateral
