#include "imageio/photo_samples.h"

#include <opencv2/imgcodecs.hpp>

#include <algorithm>
#include <cctype>
#include <cstring>
#include <new>

#include "imageio/heif_format.h"
#include "imageio/image_io.h"
#include "imageio/native_codecs.h"
#include "imageio/other_formats.h"

namespace imageio {
namespace {

bool StartsWith(const std::vector<uchar>& bytes, const char* magic, std::size_t n) {
  return bytes.size() >= n && std::memcmp(bytes.data(), magic, n) == 0;
}

unsigned long BigEndian32(const uchar* b) {
  return (static_cast<unsigned long>(b[0]) << 24) | (b[1] << 16) | (b[2] << 8) | b[3];
}

// Whether a PNG holds more than 8-bit colour: another depth, grey, an alpha
// channel or a tRNS chunk (which comes before the pixels).
bool PngHoldsMore(const std::vector<uchar>& bytes) {
  if (bytes.size() < 33) return false;
  const int depth = bytes[24], colourType = bytes[25];
  // A palette's colours are 8-bit colour, whatever its depth of indices.
  const bool palette = colourType == 3, rgb8 = colourType == 2 && depth == 8;
  if (!palette && !rgb8) return true;
  for (std::size_t at = 8; at + 12 <= bytes.size();) {
    const unsigned long length = BigEndian32(bytes.data() + at);
    const uchar* type = bytes.data() + at + 4;
    if (std::memcmp(type, "tRNS", 4) == 0) return true;
    if (std::memcmp(type, "IDAT", 4) == 0 || length > bytes.size() - at - 12) return false;
    at += 12 + length;
  }
  return false;
}

// A lossy WebP of the simple form has neither alpha nor another depth.
bool PlainLossyWebp(const std::vector<uchar>& bytes) {
  return bytes.size() >= 16 && std::memcmp(bytes.data() + 12, "VP8 ", 4) == 0;
}

bool OnlyColour(const cv::Mat& samples) { return samples.depth() == CV_8U && samples.channels() == 3; }

// Each pixel's three channels alike.
bool IsGrey(const cv::Mat& bgr) {
  for (int y = 0; y < bgr.rows; ++y) {
    const cv::Vec3b* row = bgr.ptr<cv::Vec3b>(y);
    for (int x = 0; x < bgr.cols; ++x)
      if (row[x][0] != row[x][1] || row[x][1] != row[x][2]) return false;
  }
  return true;
}

bool SameBytes(const cv::Mat& a, const cv::Mat& b) {
  if (a.size() != b.size() || a.type() != b.type()) return false;
  if (a.data == b.data && a.step == b.step) return true;
  const std::size_t rowBytes = static_cast<std::size_t>(a.cols) * a.elemSize();
  for (int y = 0; y < a.rows; ++y)
    if (std::memcmp(a.ptr(y), b.ptr(y), rowBytes) != 0) return false;
  return true;
}

// The 16-bit colour of each pixel, the edit's change of its 8-bit colour
// added in steps of 257 (one 8-bit step), saturated.
cv::Mat CarriedOnto16Bits(const cv::Mat& samples, const cv::Mat& colour, const cv::Mat& rendered) {
  cv::Mat out(samples.size(), CV_16UC3);
  const int channels = samples.channels();
  const bool grey = channels <= 2;
  for (int y = 0; y < out.rows; ++y) {
    const ushort* in = samples.ptr<ushort>(y);
    const uchar* before = colour.ptr<uchar>(y);
    const uchar* after = rendered.ptr<uchar>(y);
    ushort* o = out.ptr<ushort>(y);
    for (int x = 0; x < out.cols; ++x) {
      for (int c = 0; c < 3; ++c) {
        const int base = in[x * channels + (grey ? 0 : c)];
        const int changed = base + 257 * (after[3 * x + c] - before[3 * x + c]);
        o[3 * x + c] = static_cast<ushort>(std::clamp(changed, 0, 65535));
      }
    }
  }
  return out;
}

// `alpha` (one channel) at the depth of `image`.
cv::Mat AlphaAtDepth(const cv::Mat& alpha, int depth) {
  if (alpha.depth() == depth) return alpha;
  const auto range = [](int d) { return d == CV_16U ? 65535.0 : d == CV_32F ? 1.0 : 255.0; };
  cv::Mat converted;
  alpha.convertTo(converted, depth, range(depth) / range(alpha.depth()));
  return converted;
}

// `colour` (one or three channels) with `alpha` as its last channel.
cv::Mat WithAlpha(const cv::Mat& colour, const cv::Mat& alpha) {
  const cv::Mat a = AlphaAtDepth(alpha, colour.depth());
  cv::Mat out(colour.size(), CV_MAKETYPE(colour.depth(), colour.channels() + 1));
  const cv::Mat in[] = {colour, a};
  if (colour.channels() == 1) {
    const int pairs[] = {0, 0, 1, 1};
    cv::mixChannels(in, 2, &out, 1, pairs, 2);
  } else {
    const int pairs[] = {0, 0, 1, 1, 2, 2, 3, 3};
    cv::mixChannels(in, 2, &out, 1, pairs, 4);
  }
  return out;
}

std::string Lowered(const std::string& extension) {
  std::string ext;
  for (char c : extension)
    if (c != '.') ext += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return ext;
}

bool OneOf(const std::string& ext, std::initializer_list<const char*> names) {
  return std::any_of(names.begin(), names.end(), [&](const char* name) { return ext == name; });
}

// 8-bit BGR (or grey) of `image` with alpha, over a white ground.
cv::Mat OverWhite(const cv::Mat& image) {
  const int colours = image.channels() - 1;
  cv::Mat out(image.size(), CV_MAKETYPE(CV_8U, colours));
  for (int y = 0; y < image.rows; ++y) {
    const uchar* in = image.ptr<uchar>(y);
    uchar* o = out.ptr<uchar>(y);
    for (int x = 0; x < image.cols; ++x) {
      const int a = in[x * (colours + 1) + colours];
      for (int c = 0; c < colours; ++c)
        o[x * colours + c] = static_cast<uchar>((in[x * (colours + 1) + c] * a + 255 * (255 - a) + 127) / 255);
    }
  }
  return out;
}

}  // namespace

cv::Mat DecodeSamplesBeyondColour(const std::vector<uchar>& bytes, const cv::Mat& colour, SamplesTurn turn) {
  if (colour.empty()) return {};
  cv::Mat samples;
  try {
    if (StartsWith(bytes, "\xFF\xD8", 2)) {
      // libjpeg widens grey to colour by copying it: one channel is the grey.
      if (JpegComponentCount(bytes) == 1) cv::extractChannel(colour, samples, 0);
      return samples;
    }
    if (StartsWith(bytes, "\x89PNG\r\n\x1a\n", 8)) {
      if (!PngHoldsMore(bytes)) return {};
      samples = DecodeNativeSamples(bytes, turn.pngOwnExif);
    } else if (LooksLikeHeif(bytes)) {
      // libheif turns the alpha with the colour, by the file's own transformations.
      if (DecodeHeifWithAlpha(bytes, &samples).status != OtherFormatsResult::Ok) return {};
      return samples.size() == colour.size() ? samples : cv::Mat();
    } else if (StartsWith(bytes, "BM", 2) || PlainLossyWebp(bytes)) {
      return {};
    } else if (DecodeOtherFormat(bytes, cv::IMREAD_UNCHANGED, &samples).status != OtherFormatsResult::Ok) {
      return {};
    }
    if (samples.empty() || OnlyColour(samples)) return {};
    ApplyOrientation(turn.left, samples);
  } catch (const cv::Exception&) {
    return {};
  } catch (const std::bad_alloc&) {
    return {};
  }
  // A decoder that turned one and not the other: the colour picture is what
  // the user sees, so the samples give way.
  return samples.size() == colour.size() ? samples : cv::Mat();
}

cv::Mat AlphaPlane(const cv::Mat& samples) {
  if (samples.channels() != 2 && samples.channels() != 4) return {};
  cv::Mat alpha;
  cv::extractChannel(samples, alpha, samples.channels() - 1);
  return AlphaAtDepth(alpha, CV_8U);
}

cv::Mat SamplesToWrite(const cv::Mat& samples, const cv::Mat& colour, const cv::Mat& rendered) {
  if (samples.empty() || (rendered.type() != CV_8UC3 && rendered.type() != CV_8UC1) || colour.type() != CV_8UC3 ||
      rendered.size() != samples.size() || colour.size() != samples.size())
    return rendered;
  if (SameBytes(colour, rendered)) return samples;
  const bool greySamples = samples.channels() <= 2;
  // "Sketch" gives grey from colour; a grey photo stays grey under an edit
  // that leaves it so.
  const bool greyOut = rendered.channels() == 1 || (greySamples && IsGrey(rendered));
  cv::Mat bgr = rendered;
  if (rendered.channels() == 1) {
    const cv::Mat planes[] = {rendered, rendered, rendered};
    cv::merge(planes, 3, bgr);
  }
  // A grey result of colour samples has no 16 bits of its own to carry.
  const bool carries16 = samples.depth() == CV_16U && (greySamples || rendered.channels() == 3);
  cv::Mat out = carries16 ? CarriedOnto16Bits(samples, colour, bgr) : bgr;
  if (greyOut) cv::extractChannel(out, out, 0);
  if (samples.channels() == 2 || samples.channels() == 4) {
    cv::Mat alpha;
    cv::extractChannel(samples, alpha, samples.channels() - 1);
    out = WithAlpha(out, alpha);
  }
  return out;
}

cv::Mat FitToFormat(const std::string& extension, const cv::Mat& image) {
  const std::string ext = Lowered(extension);
  const bool png = ext == "png", tiff = OneOf(ext, {"tif", "tiff"});
  const bool alphaAt8Bits = OneOf(ext, {"webp", "heic", "heif", "avif"});
  // Any other format gets what every writer took before samples were kept:
  // 8-bit grey or colour.
  const bool holdsAlpha = png || tiff || alphaAt8Bits;
  cv::Mat out = image;
  if (out.depth() == CV_32F && !tiff) {
    out.convertTo(out, png ? CV_16U : CV_8U, png ? 65535.0 : 255.0);
  } else if (out.depth() == CV_16U && !png && !tiff) {
    out.convertTo(out, CV_8U, 1.0 / 257.0);
  }
  // Alpha where the format holds none: over white, as grey or colour.
  if ((out.channels() == 2 || out.channels() == 4) && !holdsAlpha) out = OverWhite(out);
  // A grey photo kept grey where its colour picture went before; PPM is colour only.
  if (out.channels() == 1 && ext == "ppm") {
    const cv::Mat planes[] = {out, out, out};
    cv::merge(planes, 3, out);
  }
  if (out.channels() == 2 && !png) {
    cv::Mat bgra(out.size(), CV_MAKETYPE(out.depth(), 4));
    const int pairs[] = {0, 0, 0, 1, 0, 2, 1, 3};
    cv::mixChannels(&out, 1, &bgra, 1, pairs, 4);
    out = bgra;
  }
  return out;
}

}  // namespace imageio
