#pragma once
// The bilateral filter that skin smoothing and Cartoon are made of: the
// library's cv::bilateralFilter, byte for byte, computed faster for 8-bit BGR
// images on processors where the library itself runs its AVX2 code.
#include <opencv2/core.hpp>

namespace fx {

// Same arguments, same contract and the same bytes as
// cv::bilateralFilter(src, dst, d, sigmaColor, sigmaSpace, borderType).
void BilateralFilter(const cv::Mat& src, cv::Mat& dst, int d, double sigmaColor, double sigmaSpace,
                     int borderType = cv::BORDER_DEFAULT);

// Which code filters 8-bit BGR images.
enum class BilateralCode {
  kFastest,  // whichever of our kernels ran faster on this machine (timed once), else the library
  kAvx2,     // our AVX2 kernel, as on a processor without AVX-512, else the library
  kAvx512,   // our AVX-512 kernel where the processor has it, else as kAvx2
  kLibrary,  // always cv::bilateralFilter, as on a processor without AVX2
};

// A test seam: chooses the code for later calls, returning the previous choice.
BilateralCode UseBilateralCode(BilateralCode code);

// Whether 8-bit BGR images now go through our kernel.
bool OurBilateralKernelRuns();

}  // namespace fx
