#pragma once
// Decoders inside the other-formats module for valid files that OpenCV's
// codecs refuse or misread. Each gives what cv::imdecode would give with
// `flags` (cv::IMREAD_UNCHANGED: the samples as stored; otherwise 8-bit
// colour, or grey for cv::IMREAD_GRAYSCALE), and returns the module's codes:
// 0 decoded, 1 refused (`error` then says what the file is, when known),
// 2 failed, 3 too large.
#include <opencv2/core.hpp>

#include <string>
#include <vector>

#include "imageio/file_kinds.h"

namespace imageio {

// An animated WebP (file_kinds.h): its first frame, as the animation shows it.
int DecodeFirstWebpFrame(const std::vector<uchar>& bytes, int flags, cv::Mat* image, std::string* error);

// A TIFF whose samples OpenCV's codec cannot read or reads wrongly: 2-, 4-,
// 12-bit and other depths than 1, 8 and 16, 32-bit whole numbers, floating
// point. False for every other file.
bool IsOddTiff(const std::vector<uchar>& bytes);
int DecodeOddTiff(const std::vector<uchar>& bytes, int flags, cv::Mat* image, std::string* error);

// `samples` as cv::imdecode gives them for `flags`.
cv::Mat AsDecodedWith(const cv::Mat& samples, int flags);

}  // namespace imageio
