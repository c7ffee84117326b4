/*
 * Places and scales pictures for display and recording. FitInside takes the place from FitCentred
 * and the pixels from ScaleForView, then copies them onto black. Where nothing needs changing, the
 * input comes back sharing its pixels, so writing to a result can alter the source.
 */
#include "camera/picture_fit.h"

#include <algorithm>
#include <opencv2/imgproc.hpp>

cv::Rect FitCentred(cv::Size source, const cv::Rect& area) {
  if (source.empty() || area.empty()) return {};
  // In integers: the wider of the two ratios decides which side is full.
  const long long sw = source.width, sh = source.height;
  int w = area.width, h = area.height;
  // Cross-multiplied to avoid fractions: 1920x1080 into 800x800 compares 1536000 with 864000, so
  // the width stays 800 and the height becomes 450.
  if (sw * area.height > sh * area.width) {
    h = static_cast<int>(sh * area.width / sw);
  } else {
    w = static_cast<int>(sw * area.height / sh);
  }
  // Rounds down to even, so the result still fits; a side of 1 becomes 0 and gives the empty
  // rectangle.
  w &= ~1;
  h &= ~1;
  if (w <= 0 || h <= 0) return {};
  return {area.x + (area.width - w) / 2, area.y + (area.height - h) / 2, w, h};
}

cv::Mat FitInside(const cv::Mat& picture, cv::Size canvas) {
  if (picture.size() == canvas || picture.empty()) return picture;
  cv::Mat out(canvas, picture.type(), cv::Scalar::all(0));
  const cv::Rect place = FitCentred(picture.size(), cv::Rect(cv::Point(), canvas));
  if (!place.empty()) ScaleForView(picture, place.size()).copyTo(out(place));
  return out;
}

cv::Mat ScaleForView(const cv::Mat& picture, cv::Size size) {
  if (picture.empty() || size.empty()) return {};
  if (picture.size() == size) return picture;
  const bool shrinks = size.width <= picture.cols && size.height <= picture.rows;
  cv::Mat scaled;
  cv::resize(picture, scaled, size, 0, 0, shrinks ? cv::INTER_AREA : cv::INTER_LINEAR);
  return scaled;
}

cv::Mat ScaleLikeLive(const cv::Mat& frame, cv::Size size) {
  if (frame.empty() || size.empty()) return {};
  cv::Mat scaled;
  cv::resize(frame, scaled, size, 0, 0, cv::INTER_LINEAR);
  return scaled;
}

cv::Mat AsColour(const cv::Mat& picture) {
  if (picture.channels() != 1) return picture;
  cv::Mat colour;
  cv::cvtColor(picture, colour, cv::COLOR_GRAY2BGR);
  return colour;
}
