// The kernel built for AVX2, FMA and AVX-512 (F and BW).
#include "effects/bilateral_kernel_body.h"

namespace fx::bilateral {

void FilterBandAvx512(const Planes& planes, const Weights& weights, int cols, const Scratch& scratch, uint8_t* dst,
                      std::ptrdiff_t dstStep) {
  FilterBand(planes, weights, cols, scratch, dst, dstStep);
}

}  // namespace fx::bilateral
