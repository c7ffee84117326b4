#include "cli/streamed_filter.h"

#include <algorithm>
#include <cctype>
#include <cstring>

#include "imageio/image_io.h"
#include "imageio/jpeg_stream.h"
#include "imageio/paths.h"

namespace cli {
namespace {

// The rows whose pixels each come from the same pixel of the photo alone,
// so that a band of rows filters as it does within the whole photo.
bool FiltersEachPixelAlone(const fx::Effect& effect) {
  static const char* const kPerPixel[] = {"nostalgic", "dark", "punch", "light"};
  if (effect.cliSwitch || effect.input != fx::EffectInput::FilterBase) return false;
  return std::any_of(std::begin(kPerPixel), std::end(kPerPixel),
                     [&](const char* name) { return std::strcmp(effect.cliName, name) == 0; });
}

// The extensions the whole-photo way writes as JPEG.
bool NamesJpeg(const std::string& path) {
  std::string ext = ExtensionOf(path);
  if (ext.empty()) return false;
  ext.erase(0, 1);  // the dot
  std::transform(ext.begin(), ext.end(), ext.begin(), [](unsigned char c) { return std::tolower(c); });
  return ext == "jpg" || ext == "jpeg" || ext == "jpe";
}

bool StartsAsJpeg(const std::vector<uchar>& bytes) {
  return bytes.size() >= 3 && bytes[0] == 0xFF && bytes[1] == 0xD8 && bytes[2] == 0xFF;
}

}  // namespace

bool StreamFilter(const Invocation& inv, const std::string& input, const std::string& output, StreamedFile* file) {
  if (!FiltersEachPixelAlone(*inv.effect) || inv.longSide > 0 || !NamesJpeg(output)) return false;
  std::vector<uchar> bytes;
  if (!ReadPhotoFile(input, &bytes, nullptr) || !StartsAsJpeg(bytes)) return false;
  // A grey JPEG is written grey again from its own samples, a CMYK one
  // goes through its profile: the whole-photo way keeps both.
  if (JpegComponentCount(bytes) != 3) return false;
  // Read even with --strip: where the first APP1 segment gives no EXIF
  // orientation, the whole-photo way turns the photo by the XMP's.
  const PhotoMetadata read = PhotoMetadata::Read(bytes);
  if (read.ExifOrientation() == 0 && read.XmpOrientation() > 1) return false;
  // Its EXIF thumbnail is made again from the whole result.
  const PhotoMetadata kept = inv.strip ? PhotoMetadata() : read;
  if (kept.ReadsWrittenPixels()) return false;

  const fx::Effect& effect = *inv.effect;
  const fx::EffectArgs& args = inv.args;
  imageio::StreamedJpeg streamed;
  if (!imageio::StreamJpeg(bytes, [&](const cv::Mat& band) { return effect.run(band, args); }, &streamed))
    return false;
  bytes = std::vector<uchar>();  // the input, no longer needed while the metadata goes in

  file->metadata = kept;
  // The metadata reads only the written image's size and channels from it
  // (ReadsWrittenPixels above), never its pixels, which were never whole.
  static uchar unread;
  const cv::Mat written(streamed.size, CV_8UC3, &unread);
  file->dropped = file->metadata.EmbedInto(&streamed.encoded, written);
  file->bytes.swap(streamed.encoded);
  return true;
}

}  // namespace cli
