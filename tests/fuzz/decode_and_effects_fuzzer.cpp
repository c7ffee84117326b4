// Arbitrary bytes, decoded as "Open" decodes a photo, with the metadata
// "Open" keeps put into a written JPEG, then every effect of the program on
// the result: the filters, smoothing, oil painting at every
// brush size and the mosaic, and smoothing and the mosaic again on the
// one-channel images that Sketch and Comic Strip leave.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include <opencv2/core.hpp>
#include <opencv2/imgcodecs.hpp>

#include "effects/filters.h"
#include "effects/mosaic.h"
#include "effects/oil_paint.h"
#include "effects/smooth_skin.h"
#include "imageio/image_io.h"
#include "imageio/photo_metadata.h"

namespace {

// Effects cost grows with the area; larger photos add time, not paths.
constexpr int kMaxEffectPixels = 256 * 256;

void Check(bool ok) {
  if (!ok) std::abort();
}

void SmoothAndMosaic(const cv::Mat& image) {
  cv::Mat smoothed = image.clone();
  fx::SmoothSkin(smoothed);
  Check(smoothed.size() == image.size() && smoothed.type() == image.type());
  cv::Mat tiles;
  fx::MakeMosaic(image, tiles, 20);
  Check(tiles.size() == image.size() && tiles.type() == image.type());
  // A brush stroke at the centre, as a drag over the view paints it.
  cv::Mat canvas = image.clone();
  fx::PaintMosaic(canvas, tiles, fx::MosaicBrushRect(image.cols / 2, image.rows / 2, image.cols, image.rows, 20));
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::vector<uchar> bytes(data, data + size);
  std::string error;
  const cv::Mat photo = DecodePhoto(bytes, &error);
  if (photo.empty()) {
    Check(!error.empty());
    return 0;
  }
  Check(photo.type() == CV_8UC3 && photo.rows > 0 && photo.cols > 0);
  const PhotoMetadata metadata = PhotoMetadata::Read(bytes);
  Check(metadata.Problem().empty() || metadata.Empty());
  if (photo.total() > static_cast<size_t>(kMaxEffectPixels)) return 0;

  // Whatever the metadata, the written file still holds the photo.
  std::vector<uchar> jpeg;
  Check(cv::imencode(".jpg", photo, jpeg));
  metadata.EmbedInto(&jpeg, photo);
  Check(cv::imdecode(jpeg, cv::IMREAD_COLOR).size() == photo.size());

  SmoothAndMosaic(photo);
  for (const fx::FilterInfo& filter : fx::Filters()) {
    const cv::Mat result = filter.apply(photo);
    Check(result.size() == photo.size());
    if (result.channels() == 1) SmoothAndMosaic(result);
  }
  for (int brush = 1; brush <= 8; ++brush) {
    const cv::Mat oil = fx::OilPaint(photo, brush);
    Check(oil.size() == photo.size() && oil.type() == CV_8UC3);
  }
  return 0;
}
