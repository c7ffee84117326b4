#include "imageio/exif_thumbnail.h"

#include <algorithm>
#include <cmath>

#include <opencv2/core.hpp>
#include <opencv2/imgproc.hpp>

#include "imageio/codec_parts.h"

namespace imageio {
namespace {

// Floating-point samples run from 0 to 1, as OpenCV keeps them.
cv::Mat EightBitColourOrGrey(const cv::Mat& picture) {
  cv::Mat eight = picture;
  if (picture.depth() == CV_16U) picture.convertTo(eight, CV_8U, 1.0 / 257);
  else if (picture.depth() != CV_8U) picture.convertTo(eight, CV_8U, 255);
  if (eight.channels() == 4) cv::cvtColor(eight, eight, cv::COLOR_BGRA2BGR);
  if (eight.channels() == 2) cv::extractChannel(eight, eight, 0);  // grey with alpha: its grey
  return eight;
}

// `picture` with its longest side at most `side`, never enlarged.
cv::Mat Shrunk(const cv::Mat& picture, int side) {
  const double scale = double(side) / std::max(picture.cols, picture.rows);
  if (scale >= 1) return picture;
  const cv::Size size(std::max(1, int(std::lround(picture.cols * scale))),
                      std::max(1, int(std::lround(picture.rows * scale))));
  cv::Mat small;
  cv::resize(picture, small, size, 0, 0, cv::INTER_AREA);
  return small;
}

}  // namespace

ExifThumbnail MakeExifThumbnail(const cv::Mat& picture, std::size_t budget) {
  ExifThumbnail unfitting;
  if (picture.empty() || picture.channels() > 4) return unfitting;
  // Shrunk before anything else, so that a large photo costs one resize.
  cv::Mat small = EightBitColourOrGrey(Shrunk(picture, 160));
  for (int side = 160; side >= 40; side /= 2) {
    small = Shrunk(small, side);
    for (const int quality : {85, 70, 55, 40, 25}) {
      ExifThumbnail thumbnail{{}, small.cols, small.rows};
      if (!EncodeJpeg(small, &thumbnail.jpeg, quality)) return {};
      if (thumbnail.jpeg.size() <= budget) return thumbnail;
      if (unfitting.jpeg.empty() && quality == 70) unfitting = std::move(thumbnail);
    }
  }
  return unfitting;
}

}  // namespace imageio
