// Arbitrary bytes, decoded as "Open" decodes a photo (the program's own JPEG,
// PNG and BMP readers, libheif for HEIC and AVIF, or OpenCV's for other
// formats), its metadata read as "Open" reads it, and as the face swap
// decodes its second photo (orientation ignored); the photo written back by
// the program's own JPEG, PNG and BMP writers and read again, with the
// metadata "Open" keeps put into the JPEG; then every effect of the table on
// the result (oil painting at every brush size; all but the face swap), and
// smoothing and the mosaic again on the one-channel images that Sketch and
// Comic Strip leave.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include <opencv2/core.hpp>

#include "effect_table/effect_table.h"
#include "effects/mosaic.h"
#include "effects/smooth_skin.h"
#include "imageio/image_io.h"
#include "imageio/native_codecs.h"
#include "imageio/photo_metadata.h"

namespace {

// Effects cost grows with the area; larger photos add time, not paths.
constexpr int kMaxEffectPixels = 256 * 256;

// A broken promise says which one before the fuzzer records the input.
void CheckThat(bool ok, const char* what, int line) {
  if (ok) return;
  std::fprintf(stderr, "decode_and_effects_fuzzer.cpp:%d: %s does not hold\n", line, what);
  std::abort();
}
#define Check(ok) CheckThat((ok), #ok, __LINE__)

void SmoothAndMosaic(const cv::Mat& image) {
  cv::Mat smoothed = image.clone();
  fx::SmoothSkin(smoothed);
  Check(smoothed.size() == image.size() && smoothed.type() == image.type());
  cv::Mat tiles;
  fx::MakeMosaic(image, tiles, fx::kMosaicCellSize);
  Check(tiles.size() == image.size() && tiles.type() == image.type());
  // A brush stroke at the centre, as a drag over the view paints it.
  cv::Mat canvas = image.clone();
  fx::PaintMosaic(canvas, tiles, fx::MosaicBrushRect(image.cols / 2, image.rows / 2, image.cols, image.rows, fx::kMosaicBrushHalfWidth));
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
  // Metadata that cannot be read keeps nothing of what it says (only a
  // JPEG's JFIF density, which needs no reading).
  Check(metadata.Problem().empty() ||
        (metadata.Warning().empty() && metadata.ExifOrientation() == 0 && metadata.XmpOrientation() == 0));
  const cv::Mat unturned = DecodePhoto(bytes, &error, cv::IMREAD_COLOR | cv::IMREAD_IGNORE_ORIENTATION);
  Check(unturned.type() == CV_8UC3 && unturned.total() == photo.total());
  if (photo.total() > static_cast<size_t>(kMaxEffectPixels)) return 0;

  for (const char* extension : {".png", ".bmp", ".jpg"}) {
    const bool jpeg = extension[1] == 'j';
    if (jpeg && std::max(photo.cols, photo.rows) > 65500) continue;  // beyond what JPEG can hold
    std::vector<uchar> written;
    Check(imageio::EncodeNative(extension, photo, &written));
    const imageio::Decoded back = imageio::DecodeNative(written, true);
    Check(back.status == imageio::Decoded::Ok && back.image.size() == photo.size());
    if (!jpeg) Check(cv::norm(back.image, photo, cv::NORM_INF) == 0);  // lossless
    // Whatever the metadata, the written file still holds the photo.
    metadata.EmbedInto(&written, photo);
    Check(imageio::DecodeNative(written, true).image.size() == photo.size());
  }

  SmoothAndMosaic(photo);
  for (const fx::Effect& effect : fx::Effects()) {
    if (effect.findsFaces) continue;  // the landmark model (and a second photo): not bytes
    // Once with the defaults, then every value of each setting.
    std::vector<fx::EffectArgs> runs(1);
    if (effect.needsRect) runs[0].rect = cv::Rect(photo.cols / 4, photo.rows / 4, std::max(1, photo.cols / 2),
                                                  std::max(1, photo.rows / 2));
    for (const fx::IntSetting* setting : effect.settings)
      for (int value = setting->min; value <= setting->max; ++value) runs.emplace_back().Set(*setting, value);
    for (const fx::EffectArgs& args : runs) {
      const cv::Mat result = effect.run(photo, args);
      Check(result.size() == (effect.fullSize == fx::FullSize::Geometric
                                  ? fx::SizeAfter(fx::GeometryOf(effect, args), photo.size())
                                  : photo.size()));
      if (result.channels() == 1) SmoothAndMosaic(result);
    }
  }
  return 0;
}
