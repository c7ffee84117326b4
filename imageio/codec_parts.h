#pragma once
// The codecs behind DecodeNative and EncodeNative, one file each.
#include "imageio/native_codecs.h"

namespace imageio {

Decoded DecodeJpeg(const std::vector<uchar>& bytes, bool applyOrientation);
Decoded DecodePng(const std::vector<uchar>& bytes, bool applyOrientation);
Decoded DecodeBmp(const std::vector<uchar>& bytes);
// A PNG's samples as stored (see DecodeNativeSamples); empty when it cannot be read.
cv::Mat DecodePngSamples(const std::vector<uchar>& bytes, bool applyOrientation);

// Quality 95 is cv::imencode's; EXIF thumbnails are made smaller.
bool EncodeJpeg(const cv::Mat& image, std::vector<uchar>* encoded, int quality = 95);
bool EncodePng(const cv::Mat& image, std::vector<uchar>* encoded);
bool EncodeBmp(const cv::Mat& image, std::vector<uchar>* encoded);

}  // namespace imageio
