#include "imageio/exif_thumbnail.h"

#include <algorithm>
#include <cmath>

#include <opencv2/core.hpp>
#include <opencv2/imgproc.hpp>

#include "imageio/codec_parts.h"

namespace imageio {
namespace {

cv::Mat EightBitColourOrGrey(const cv::Mat& picture) {
  cv::Mat eight = picture;
  if (picture.depth() == CV_16U) picture.convertTo(eight, CV_8U, 1.0 / 257);
  else if (picture.depth() != CV_8U) picture.convertTo(eight, CV_8U, 255);
  if (eight.channels() == 4) cv::cvtColor(eight, eight, cv::COLOR_BGRA2BGR);
  return eight;
}

}  // namespace

ExifThumbnail MakeExifThumbnail(const cv::Mat& picture, std::size_t budget) {
  ExifThumbnail thumbnail, unfitting;
  if (picture.empty() || (picture.channels() != 1 && picture.channels() != 3 && picture.channels() != 4))
    return thumbnail;
  const cv::Mat eight = EightBitColourOrGrey(picture);
  for (int side = 160; side >= 40; side /= 2) {
    const double scale = std::min(1.0, double(side) / std::max(eight.cols, eight.rows));
    const cv::Size size(std::max(1, int(std::lround(eight.cols * scale))), std::max(1, int(std::lround(eight.rows * scale))));
    cv::Mat small;
    cv::resize(eight, small, size, 0, 0, cv::INTER_AREA);
    for (const int quality : {85, 70, 55, 40, 25}) {
      std::vector<uchar> jpeg;
      if (!EncodeJpeg(small, &jpeg, quality)) return thumbnail;
      thumbnail = {std::move(jpeg), small.cols, small.rows};
      if (thumbnail.jpeg.size() <= budget) return thumbnail;
      if (unfitting.jpeg.empty() && quality == 70) unfitting = thumbnail;
    }
  }
  return unfitting;
}

}  // namespace imageio
