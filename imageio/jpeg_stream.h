#pragma once
// JPEG to JPEG in bands of rows, for passes that make each pixel from that
// pixel alone: one thread decodes a band while another runs the pass on the
// band before and the calling thread encodes the one before that, so the
// whole picture is never in memory and the two codecs run side by side.
#include <functional>
#include <vector>

#include <opencv2/core.hpp>

namespace imageio {

// Makes a band of the same size from a band of decoded 8-bit BGR rows
// (CV_8UC3), leaving it alone. May throw; the stream then fails.
using BandPass = std::function<cv::Mat(const cv::Mat& band)>;

struct StreamedJpeg {
  std::vector<uchar> encoded;  // the JPEG file, without metadata, as EncodeJpeg writes it
  cv::Size size;
};

// Decodes the JPEG file `bytes` as DecodeJpeg does, runs `pass` on each band
// and encodes the bands as EncodeJpeg does: the same bytes as decoding the
// whole photo, running the pass on it and encoding the result.
// False, with `out` untouched and nothing printed, wherever that identity
// cannot be kept or the photo does not decode, so that the caller can take
// the whole-photo way, which then says what is wrong as it always did: a
// CMYK photo (folded to BGR by hand), an EXIF orientation in its first APP1
// segment that turns or mirrors it, a size over the decoder's limit,
// damaged or cut-short data, a pass that throws or changes the band's size.
// The decoder's warnings are printed only when the stream succeeds.
bool StreamJpeg(const std::vector<uchar>& bytes, const BandPass& pass, StreamedJpeg* out);

}  // namespace imageio
