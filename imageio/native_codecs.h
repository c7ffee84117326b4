#pragma once
// JPEG, PNG and BMP read and written without OpenCV's image-codecs module.
//
// That module brings about 140 shared libraries with it (GDAL, GDCM,
// Poppler, HDF5 ...), and loading them costs a process 60 ms or more before
// main. These codecs call libjpeg and libpng (the very libraries the module
// uses) the way the module calls them, and write BMP as it does, so the
// pixels and the bytes are the same: tests/imageio compares them with
// cv::imdecode and cv::imencode over every fixture.
#include <string>
#include <vector>

#include <opencv2/core.hpp>

namespace imageio {

struct Decoded {
  enum Status {
    NotHandled,  // not a form read here: OpenCV's codecs decide
    Ok,
    Failed,      // the decoder refused the data; cv::imdecode gives an empty image
    TooLarge,    // beyond OpenCV's size limit; cv::imdecode throws
  } status = NotHandled;
  cv::Mat image;  // 8-bit BGR when Ok
  // The Exif orientation the file's own block gives (a JPEG's first APP1, a
  // PNG's eXIf chunk), applied or not; 0 when it gives none.
  int orientation = 0;
};

// As cv::imdecode(bytes, cv::IMREAD_COLOR), or with
// cv::IMREAD_IGNORE_ORIENTATION when `applyOrientation` is false. JPEG and
// PNG in every form; BMP in its common uncompressed forms only.
Decoded DecodeNative(const std::vector<uchar>& bytes, bool applyOrientation);

// A PNG's pixels at their own depth and channels, as
// cv::imdecode(bytes, cv::IMREAD_UNCHANGED) gives them (grey, grey with
// alpha as two channels, BGR or BGRA; 8 or 16 bits), a palette spelt out
// and a tRNS chunk made an alpha channel; turned by its eXIf chunk when
// `applyOrientation`. Empty for anything else, or when it cannot be read.
cv::Mat DecodeNativeSamples(const std::vector<uchar>& bytes, bool applyOrientation);

// As cv::imencode(extension, image, *encoded) without parameters, for
// 8-bit one- and three-channel images in JPEG (quality 95), PNG and BMP,
// and for PNG also 16-bit samples and two or four channels (grey or colour
// with alpha). False, with `encoded` untouched, for anything else.
bool EncodeNative(const std::string& extension, const cv::Mat& image, std::vector<uchar>* encoded);

// OpenCV's decoder size limit, OPENCV_IO_MAX_IMAGE_WIDTH, _HEIGHT and _PIXELS
// included.
bool WithinSizeLimit(long width, long height);

// The orientation (1 to 8) that OpenCV reads from a TIFF-structured Exif
// block, 0 when it finds none. For a JPEG that block follows the six bytes
// of "Exif\0\0" in the first APP1 segment; a PNG's eXIf chunk is the block.
int ExifOrientation(const uchar* data, std::size_t size);

// Turns `image` upright as OpenCV does for an Exif orientation.
void ApplyOrientation(int orientation, cv::Mat& image);

}  // namespace imageio
