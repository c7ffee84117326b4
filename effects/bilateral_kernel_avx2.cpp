// The bilateral filter's inner loop for AVX2 and FMA processors, giving the
// very floats the library's own AVX2 code gives, and so the same bytes.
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
// Where the time goes instead: the colour table lookup (a gather) is most of
// the cost, and every weight is used twice. Pixel p's weight for the
// neighbour p + o is the weight pixel p + o has for its neighbour p: the
// space weights of o and -o are the same floats and so are the colour
// distances. So for each row only the neighbours ahead are looked up, and the
// weights are kept for the rows below that need them as neighbours behind.
// The library keeps its four sums in memory and loads and stores them for
// every neighbour; here the sums of 16 pixels stay in registers over all
// the neighbours, and the planes were made once per band.
#include <immintrin.h>

#include "effects/bilateral_kernel.h"

namespace fx::bilateral {
namespace {

constexpr int kLibraryVector = 32;  // pixels per vector in the library's AVX2 code

inline int RoundUp8(int n) { return (n + 7) / 8 * 8; }

inline __m256i LoadPacked(const uint32_t* p) { return _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p)); }

// The weights of 8 pixels for one neighbour each: their colour distances,
// each the sum of three absolute byte differences (the packed fourth byte is
// 0 in both), looked up, times the neighbour's space weight.
inline __m256 PairWeights(const float* colour, __m256 space, __m256i centre, __m256i neighbour) {
  const __m256i diff =
      _mm256_or_si256(_mm256_subs_epu8(neighbour, centre), _mm256_subs_epu8(centre, neighbour));
  const __m256i pairs = _mm256_maddubs_epi16(diff, _mm256_set1_epi8(1));
  const __m256i distance = _mm256_madd_epi16(pairs, _mm256_set1_epi16(1));
  return _mm256_mul_ps(space, _mm256_i32gather_ps(colour, distance, 4));
}

// The weights of the neighbours ahead for one band row, over `width` columns
// from `first` (a plane index), into the row's slot of the shared weights.
void ShareRow(const Planes& p, const Weights& wt, std::ptrdiff_t first, int width, float* slot,
              std::ptrdiff_t sharedStride) {
  for (int m = 0; m < wt.aheadCount; ++m) {
    const int k = wt.ahead[m];
    const std::ptrdiff_t to = wt.dy[k] * p.stride + wt.dx[k];
    const __m256 space = _mm256_set1_ps(wt.space[k]);
    float* out = slot + m * sharedStride;
    for (int c = 0; c < width; c += 8) {
      const std::ptrdiff_t at = first + c;
      _mm256_storeu_ps(out + c, PairWeights(wt.colour, space, LoadPacked(p.packed + at), LoadPacked(p.packed + at + to)));
    }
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

// Writes `count` (at most 8) pixels: round-half-even(S * (1 / W)).
inline void Store(const Sums& s, int count, uint8_t* out) {
  const __m256 inverse = _mm256_div_ps(_mm256_set1_ps(1.f), s.weight);
  alignas(32) int value[3][8];
  _mm256_store_si256(reinterpret_cast<__m256i*>(value[0]), _mm256_cvtps_epi32(_mm256_mul_ps(inverse, s.blue)));
  _mm256_store_si256(reinterpret_cast<__m256i*>(value[1]), _mm256_cvtps_epi32(_mm256_mul_ps(inverse, s.green)));
  _mm256_store_si256(reinterpret_cast<__m256i*>(value[2]), _mm256_cvtps_epi32(_mm256_mul_ps(inverse, s.red)));
  for (int i = 0; i < count; ++i)
    for (int c = 0; c < 3; ++c) {
      const int v = value[c][i];
      out[3 * i + c] = static_cast<uint8_t>(v < 0 ? 0 : v > 255 ? 255 : v);
    }
}

// The pixels of one row of a tile. `weightOf[k] + i` holds neighbour k's
// weight for the tile's pixel i; `centre` is the plane index of pixel 0.
class TileRow {
 public:
  TileRow(const Planes& p, const Weights& wt, const float* const* weightOf, std::ptrdiff_t centre)
      : p_(p), wt_(wt), weightOf_(weightOf), centre_(centre) {}

  // 16 pixels from pixel i, one neighbour at a time.
  void Sixteen(int i, uint8_t* out) const {
    Sums s0, s1;
    for (int k = 0; k < wt_.count; ++k) {
      const std::ptrdiff_t at = centre_ + i + wt_.dy[k] * p_.stride + wt_.dx[k];
      AddOne(s0, _mm256_loadu_ps(weightOf_[k] + i), p_, at);
      AddOne(s1, _mm256_loadu_ps(weightOf_[k] + i + 8), p_, at + 8);
    }
    Store(s0, 8, out);
    Store(s1, 8, out + 24);
  }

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

}  // namespace

void FilterBandAvx2(const Planes& p, const Weights& wt, int cols, const Scratch& scratch, uint8_t* dst,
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
      for (; i < width && x0 + i < fullVectors; i += 16) tileRow.Sixteen(i, out + 3 * i);
      for (; i < width; i += 8) tileRow.EightInGroups(i, width - i < 8 ? width - i : 8, out + 3 * i);
    }
  }
}

}  // namespace fx::bilateral
