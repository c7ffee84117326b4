#pragma once
// The carried edit's row loop built for AVX2, which the Save of a large
// photo spends most of its time beside the write in. Plain pointers only,
// for the same reason as the bilateral kernel's (bilateral_kernel.h): no
// inline function of this build may be shared with the rest.
#include <cstdint>

namespace fx::carry {

// Samples [0, returned) of one output row, a multiple of 32:
//   o[i] = saturate(round(down(offset, i) + down(slope, i) * f[i]))
// with down(r, i) = ((w[0] * r[0][i] + w[1] * r[1][i]) + w[2] * r[2][i]) + w[3] * r[3][i],
// each product and sum rounded on its own: the very floats of the 128-bit
// loop, and so the same bytes. Needs AVX2.
int CarryRowAvx2(const float* const offset[4], const float* const slope[4], const float w[4], const uint8_t* f,
                 int width, uint8_t* o);

}  // namespace fx::carry
