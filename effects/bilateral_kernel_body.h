#pragma once
// The bilateral filter's inner loop, giving the very floats the library's own
// AVX2 code gives, and so the same bytes. Two files build it: one for AVX2 and
// FMA, one that may also use AVX-512 (F and BW) for the same per-pixel
// arithmetic on 16 pixels at a time. Everything here has internal linkage, so
// neither build's code can stand in for the other's.
//
// Per pixel the library sums, over the neighbours in its order,
//   w = space[k] * colour[|db| + |dg| + |dr|],  W += w,  S += value * w
// (S for each channel) and writes round-half-even(S * (1 / W)). How each
// sum is formed depends on the column:
// - columns below the last multiple of 32 (its full vectors): one neighbour
//   at a time, W = W + w and S = fma(value, w, S);
// - the columns after them: four neighbours at a time while four remain,
//   W = W + ((w0 + w2) + (w1 + w3)) and
//   S = S + ((v0 * w0 + v2 * w2) + (v1 * w1 + v3 * w3)), each product
//   rounded on its own; the last count % 4 neighbours one at a time as above.
// This file is built without contraction, so every fma below is written
// out and nothing else is fused.
//
// Where the time goes instead: the colour table lookup is most of the cost,
// and every weight is used twice. Pixel p's weight for the
// neighbour p + o is the weight pixel p + o has for its neighbour p: the
// space weights of o and -o are the same floats and so are the colour
// distances. So for each row only the neighbours ahead are looked up, and the
// weights are kept for the rows below that need them as neighbours behind.
// The library keeps its four sums in memory and loads and stores them for
// every neighbour; here the sums of 16 or 24 pixels stay in registers over
// all the neighbours, and the planes were made once per band.
//
// With AVX2 alone each weight is one scalar load, which costs less than
// AVX2's gather on the processors that run this build. With AVX-512 the
// lookup itself mostly goes: in photos the distances between
// near pixels are small, and the first 128 weights fit in eight registers,
// where two-table permutes find them. Only when one of 16 distances is
// larger does the gather run, for those lanes.
#include <immintrin.h>

#include "effects/bilateral_kernel.h"

namespace fx::bilateral {
namespace {  // internal linkage: see above

constexpr int kLibraryVector = 32;  // pixels per vector in the library's AVX2 code

inline int RoundUp8(int n) { return (n + 7) / 8 * 8; }

inline __m256i LoadPacked(const uint32_t* p) { return _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p)); }

// The colour distances of 8 pixels to one neighbour each: the sum of three
// absolute byte differences (the packed fourth byte is 0 in both).
inline __m256i Distances(__m256i centre, __m256i neighbour) {
  const __m256i diff =
      _mm256_or_si256(_mm256_subs_epu8(neighbour, centre), _mm256_subs_epu8(centre, neighbour));
  const __m256i pairs = _mm256_maddubs_epi16(diff, _mm256_set1_epi8(1));
  return _mm256_madd_epi16(pairs, _mm256_set1_epi16(1));
}

#ifdef __AVX512F__
// The weights of 8 pixels for one neighbour each: their colour distances
// looked up, times the neighbour's space weight.
inline __m256 PairWeights(const float* colour, __m256 space, __m256i centre, __m256i neighbour) {
  return _mm256_mul_ps(space, _mm256_i32gather_ps(colour, Distances(centre, neighbour), 4));
}

// The first 128 colour weights in eight registers, each pair one 32-weight
// table for a two-table permute.
struct NearWeights {
  __m512 part[8];
  explicit NearWeights(const float* colour) {
    for (int i = 0; i < 8; ++i) part[i] = _mm512_loadu_ps(colour + 16 * i);
  }
};

// PairWeights for 16 pixels: distances below 128 are picked from the
// registers by their low five bits, then by bits 5 and 6; the rest gathered.
inline __m512 PairWeights16(const float* colour, const NearWeights& near, __m512 space, __m512i centre,
                            __m512i neighbour) {
  const __m512i diff =
      _mm512_or_si512(_mm512_subs_epu8(neighbour, centre), _mm512_subs_epu8(centre, neighbour));
  const __m512i pairs = _mm512_maddubs_epi16(diff, _mm512_set1_epi8(1));
  const __m512i distance = _mm512_madd_epi16(pairs, _mm512_set1_epi16(1));
  __m512 quarter[4];
  for (int q = 0; q < 4; ++q) quarter[q] = _mm512_permutex2var_ps(near.part[2 * q], distance, near.part[2 * q + 1]);
  const __mmask16 bit5 = _mm512_test_epi32_mask(distance, _mm512_set1_epi32(32));
  const __mmask16 bit6 = _mm512_test_epi32_mask(distance, _mm512_set1_epi32(64));
  __m512 w = _mm512_mask_blend_ps(bit6, _mm512_mask_blend_ps(bit5, quarter[0], quarter[1]),
                                  _mm512_mask_blend_ps(bit5, quarter[2], quarter[3]));
  // A masked gather costs as much as a full one, so it runs only when needed.
  const __mmask16 far = _mm512_cmpge_epu32_mask(distance, _mm512_set1_epi32(128));
  if (far) w = _mm512_mask_i32gather_ps(w, far, distance, colour, 4);
  return _mm512_mul_ps(space, w);
}

// _mm512_cvtps_epi32 with a defined source for its unused lanes, which
// GCC 12 otherwise warns about.
inline __m512i RoundToInt(__m512 x) { return _mm512_mask_cvtps_epi32(_mm512_setzero_si512(), 0xFFFF, x); }
#else
// The distances of `width` pixels from `first` to their neighbour ahead `m`,
// as integers into `out`.
void StoreDistances(const Planes& p, const Weights& wt, int m, std::ptrdiff_t first, int width, float* out) {
  const int k = wt.ahead[m];
  const std::ptrdiff_t to = wt.dy[k] * p.stride + wt.dx[k];
  for (int c = 0; c < width; c += 8) {
    const std::ptrdiff_t at = first + c;
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(out + c),
                        Distances(LoadPacked(p.packed + at), LoadPacked(p.packed + at + to)));
  }
}

// Looks up `width` weights (a multiple of 8) whose distances are in `row`
// as integers, in place: space * colour[distance]. One scalar load per
// weight: AVX2's gather costs more than its eight loads on the processors
// where this kernel runs. Not vectorised, which would bring the gather back
// (GCC is told so for the function; clang, which has no optimize
// attribute, for the loop). In place because the distances' stores have
// already brought the row into the cache for the weights' (a separate
// small buffer was slower).
#ifndef __clang__
__attribute__((optimize("no-tree-vectorize")))
#endif
void LookUpInPlace(float* row, int width, const float* colour, float space) {
#ifdef __clang__
#pragma clang loop vectorize(disable) interleave(disable)
#endif
  for (int c = 0; c < width; c += 2) {
    uint64_t two;
    __builtin_memcpy(&two, row + c, sizeof two);
    row[c] = space * colour[static_cast<uint32_t>(two)];
    row[c + 1] = space * colour[two >> 32];
  }
}
#endif

// The weights of the neighbours ahead for one band row, over `width` columns
// from `first` (a plane index), into the row's slot of the shared weights.
void ShareRow(const Planes& p, const Weights& wt, std::ptrdiff_t first, int width, float* slot,
              std::ptrdiff_t sharedStride) {
#ifdef __AVX512F__
  const NearWeights near(wt.colour);
#endif
  for (int m = 0; m < wt.aheadCount; ++m) {
    const int k = wt.ahead[m];
    float* out = slot + m * sharedStride;
#ifdef __AVX512F__
    const std::ptrdiff_t to = wt.dy[k] * p.stride + wt.dx[k];
    int c = 0;
    for (; c + 16 <= width; c += 16) {
      const std::ptrdiff_t at = first + c;
      _mm512_storeu_ps(out + c, PairWeights16(wt.colour, near, _mm512_set1_ps(wt.space[k]),
                                              _mm512_loadu_si512(p.packed + at), _mm512_loadu_si512(p.packed + at + to)));
    }
    const __m256 space = _mm256_set1_ps(wt.space[k]);
    for (; c < width; c += 8) {
      const std::ptrdiff_t at = first + c;
      _mm256_storeu_ps(out + c, PairWeights(wt.colour, space, LoadPacked(p.packed + at), LoadPacked(p.packed + at + to)));
    }
#else
    // The distances of the next neighbour are stored before this one's are
    // read back, so that no load waits for a store just made.
    if (m == 0) StoreDistances(p, wt, 0, first, width, out);
    if (m + 1 < wt.aheadCount) StoreDistances(p, wt, m + 1, first, width, out + sharedStride);
    LookUpInPlace(out, width, wt.colour, wt.space[k]);
#endif
  }
}

struct Sums {
  __m256 weight = _mm256_setzero_ps(), blue = _mm256_setzero_ps(), green = _mm256_setzero_ps(),
         red = _mm256_setzero_ps();
};

// One neighbour added the way of the library's full vectors.
inline void AddOne(Sums& s, __m256 w, const Planes& p, std::ptrdiff_t at) {
  s.weight = _mm256_add_ps(s.weight, w);
  s.blue = _mm256_fmadd_ps(_mm256_loadu_ps(p.blue + at), w, s.blue);
  s.green = _mm256_fmadd_ps(_mm256_loadu_ps(p.green + at), w, s.green);
  s.red = _mm256_fmadd_ps(_mm256_loadu_ps(p.red + at), w, s.red);
}

inline __m256 GroupSum(__m256 a0, __m256 a1, __m256 a2, __m256 a3) {
  return _mm256_add_ps(_mm256_add_ps(a0, a2), _mm256_add_ps(a1, a3));
}

inline __m256 GroupProducts(const float* plane, const std::ptrdiff_t at[4], const __m256 w[4]) {
  __m256 m[4];
  for (int q = 0; q < 4; ++q) m[q] = _mm256_mul_ps(_mm256_loadu_ps(plane + at[q]), w[q]);
  return GroupSum(m[0], m[1], m[2], m[3]);
}

// Writes `count` pixels from their rounded sums, saturated to bytes.
inline void WritePixels(const int* blue, const int* green, const int* red, int count, uint8_t* out) {
  for (int i = 0; i < count; ++i) {
    const int value[3] = {blue[i], green[i], red[i]};
    for (int c = 0; c < 3; ++c) out[3 * i + c] = static_cast<uint8_t>(value[c] < 0 ? 0 : value[c] > 255 ? 255 : value[c]);
  }
}

// Writes `count` (at most 8) pixels: round-half-even(S * (1 / W)).
inline void Store(const Sums& s, int count, uint8_t* out) {
  const __m256 inverse = _mm256_div_ps(_mm256_set1_ps(1.f), s.weight);
  alignas(32) int value[3][8];
  _mm256_store_si256(reinterpret_cast<__m256i*>(value[0]), _mm256_cvtps_epi32(_mm256_mul_ps(inverse, s.blue)));
  _mm256_store_si256(reinterpret_cast<__m256i*>(value[1]), _mm256_cvtps_epi32(_mm256_mul_ps(inverse, s.green)));
  _mm256_store_si256(reinterpret_cast<__m256i*>(value[2]), _mm256_cvtps_epi32(_mm256_mul_ps(inverse, s.red)));
  WritePixels(value[0], value[1], value[2], count, out);
}

// The pixels of one row of a tile. `weightOf[k] + i` holds neighbour k's
// weight for the tile's pixel i; `centre` is the plane index of pixel 0.
class TileRow {
 public:
  TileRow(const Planes& p, const Weights& wt, const float* const* weightOf, std::ptrdiff_t centre)
      : p_(p), wt_(wt), weightOf_(weightOf), centre_(centre) {}

  // 16 pixels from pixel i, one neighbour at a time.
#ifdef __AVX512F__
  void Sixteen(int i, uint8_t* out) const {
    __m512 weight = _mm512_setzero_ps(), blue = weight, green = weight, red = weight;
    for (int k = 0; k < wt_.count; ++k) {
      const std::ptrdiff_t at = centre_ + i + wt_.dy[k] * p_.stride + wt_.dx[k];
      const __m512 w = _mm512_loadu_ps(weightOf_[k] + i);
      weight = _mm512_add_ps(weight, w);
      blue = _mm512_fmadd_ps(_mm512_loadu_ps(p_.blue + at), w, blue);
      green = _mm512_fmadd_ps(_mm512_loadu_ps(p_.green + at), w, green);
      red = _mm512_fmadd_ps(_mm512_loadu_ps(p_.red + at), w, red);
    }
    const __m512 inverse = _mm512_div_ps(_mm512_set1_ps(1.f), weight);
    alignas(64) int value[3][16];
    _mm512_store_si512(value[0], RoundToInt(_mm512_mul_ps(inverse, blue)));
    _mm512_store_si512(value[1], RoundToInt(_mm512_mul_ps(inverse, green)));
    _mm512_store_si512(value[2], RoundToInt(_mm512_mul_ps(inverse, red)));
    WritePixels(value[0], value[1], value[2], 16, out);
  }
#else
  // 8 * N pixels from pixel i, one neighbour at a time. Blocks of 24 keep 12
  // independent sums in flight (16 keep 8), as many as AVX2's 16 registers
  // hold beside a weight.
  template <int N>
  void Block(int i, uint8_t* out) const {
    Sums s[N];
    for (int k = 0; k < wt_.count; ++k) {
      const std::ptrdiff_t at = centre_ + i + wt_.dy[k] * p_.stride + wt_.dx[k];
      const float* w = weightOf_[k] + i;
      // Each of the neighbours' weight rows is a stream of its own, too many
      // for the hardware to foresee: the next block's weights are fetched now.
      _mm_prefetch(reinterpret_cast<const char*>(w + 8 * N + 8), _MM_HINT_T0);
      _mm_prefetch(reinterpret_cast<const char*>(w + 16 * N - 1), _MM_HINT_T0);
      for (int n = 0; n < N; ++n) AddOne(s[n], _mm256_loadu_ps(w + 8 * n), p_, at + 8 * n);
    }
    for (int n = 0; n < N; ++n) Store(s[n], 8, out + 24 * n);
  }

  // The pixels [i, end) (a multiple of 8 apart), in blocks as wide as they go.
  void FullVectors(int i, int end, uint8_t* out) const {
    for (; i + 24 <= end; i += 24) Block<3>(i, out + 3 * i);
    if (end - i == 16) Block<2>(i, out + 3 * i);
    if (end - i == 8) Block<1>(i, out + 3 * i);
  }
#endif

  // Up to 8 pixels from pixel i, four neighbours at a time.
  void EightInGroups(int i, int count, uint8_t* out) const {
    Sums s;
    int k = 0;
    for (; k + 4 <= wt_.count; k += 4) {
      std::ptrdiff_t at[4];
      __m256 w[4];
      for (int q = 0; q < 4; ++q) {
        at[q] = centre_ + i + wt_.dy[k + q] * p_.stride + wt_.dx[k + q];
        w[q] = _mm256_loadu_ps(weightOf_[k + q] + i);
      }
      s.weight = _mm256_add_ps(s.weight, GroupSum(w[0], w[1], w[2], w[3]));
      s.blue = _mm256_add_ps(s.blue, GroupProducts(p_.blue, at, w));
      s.green = _mm256_add_ps(s.green, GroupProducts(p_.green, at, w));
      s.red = _mm256_add_ps(s.red, GroupProducts(p_.red, at, w));
    }
    for (; k < wt_.count; ++k)
      AddOne(s, _mm256_loadu_ps(weightOf_[k] + i), p_, centre_ + i + wt_.dy[k] * p_.stride + wt_.dx[k]);
    Store(s, count, out);
  }

 private:
  const Planes& p_;
  const Weights& wt_;
  const float* const* weightOf_;
  const std::ptrdiff_t centre_;
};

void FilterBand(const Planes& p, const Weights& wt, int cols, const Scratch& scratch, uint8_t* dst,
                std::ptrdiff_t dstStep) {
  const int r = wt.radius;
  const int fullVectors = cols / kLibraryVector * kLibraryVector;
  const std::ptrdiff_t slotSize = wt.aheadCount * scratch.sharedStride;
  auto slotOf = [&](int row) { return scratch.shared + ((row + r) % (r + 1)) * slotSize; };

  // The centre's weight, space times colour like any other, for every column.
  float* centreWeights = scratch.shared + (r + 1) * slotSize;
  int centre = 0;
  while (wt.pair[centre] >= 0) ++centre;
  for (std::ptrdiff_t c = 0; c < scratch.sharedStride; ++c) centreWeights[c] = wt.space[centre] * wt.colour[0];

  for (int x0 = 0; x0 < cols; x0 += scratch.tileCols) {
    const int width = cols - x0 < scratch.tileCols ? cols - x0 : scratch.tileCols;
    // Shared column c belongs to the photo's column x0 - r + c.
    const int shareWidth = RoundUp8(RoundUp8(width) + 2 * r);
    for (int row = -r; row < p.rows; ++row) {
      ShareRow(p, wt, p.origin + row * p.stride + x0 - r, shareWidth, slotOf(row), scratch.sharedStride);
      if (row < 0) continue;  // rows above the band are only ever neighbours behind

      for (int k = 0; k < wt.count; ++k) {
        const int m = wt.pair[k];
        if (m < 0) {
          scratch.rowWeights[k] = centreWeights;
        } else if (wt.ahead[m] == k) {
          scratch.rowWeights[k] = slotOf(row) + m * scratch.sharedStride + r;
        } else {  // the weight its mirror image had, from the neighbour's pixel
          scratch.rowWeights[k] = slotOf(row + wt.dy[k]) + m * scratch.sharedStride + r + wt.dx[k];
        }
      }
      const TileRow tileRow(p, wt, scratch.rowWeights, p.origin + row * p.stride + x0);
      uint8_t* out = dst + row * dstStep + 3 * x0;
      int i = 0;
#ifdef __AVX512F__
      for (; i < width && x0 + i < fullVectors; i += 16) tileRow.Sixteen(i, out + 3 * i);
#else
      const int full = fullVectors - x0;  // a multiple of 32, like a whole tile
      i = full <= 0 ? 0 : full < width ? full : width;
      tileRow.FullVectors(0, i, out);
#endif
      for (; i < width; i += 8) tileRow.EightInGroups(i, width - i < 8 ? width - i : 8, out + 3 * i);
    }
  }
}

}  // namespace
}  // namespace fx::bilateral
