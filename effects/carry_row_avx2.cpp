// Built for AVX2, without contraction: every product and sum as written.
#include "effects/carry_row_avx2.h"

#include <immintrin.h>

namespace fx::carry {
namespace {  // internal linkage: see the header

inline __m256 Down(const float* const r[4], const __m256 w[4], int at) {
  __m256 sum = _mm256_add_ps(_mm256_mul_ps(w[0], _mm256_loadu_ps(r[0] + at)),
                             _mm256_mul_ps(w[1], _mm256_loadu_ps(r[1] + at)));
  sum = _mm256_add_ps(sum, _mm256_mul_ps(w[2], _mm256_loadu_ps(r[2] + at)));
  return _mm256_add_ps(sum, _mm256_mul_ps(w[3], _mm256_loadu_ps(r[3] + at)));
}

}  // namespace

int CarryRowAvx2(const float* const offset[4], const float* const slope[4], const float w[4], const uint8_t* f,
                 int width, uint8_t* o) {
  const __m256 wv[4] = {_mm256_set1_ps(w[0]), _mm256_set1_ps(w[1]), _mm256_set1_ps(w[2]), _mm256_set1_ps(w[3])};
  // The packs below work within 128-bit halves; this puts the four
  // bytes of each group of four samples back in order.
  const __m256i order = _mm256_setr_epi32(0, 4, 1, 5, 2, 6, 3, 7);
  int i = 0;
  for (; i + 32 <= width; i += 32) {
    __m256i rounded[4];
    for (int k = 0; k < 4; ++k) {
      const int at = i + 8 * k;
      const __m128i bytes = _mm_loadl_epi64(reinterpret_cast<const __m128i*>(f + at));
      const __m256 fv = _mm256_cvtepi32_ps(_mm256_cvtepu8_epi32(bytes));
      rounded[k] = _mm256_cvtps_epi32(_mm256_add_ps(Down(offset, wv, at), _mm256_mul_ps(Down(slope, wv, at), fv)));
    }
    const __m256i words01 = _mm256_packs_epi32(rounded[0], rounded[1]);
    const __m256i words23 = _mm256_packs_epi32(rounded[2], rounded[3]);
    const __m256i bytes = _mm256_permutevar8x32_epi32(_mm256_packus_epi16(words01, words23), order);
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(o + i), bytes);
  }
  return i;
}

}  // namespace fx::carry
