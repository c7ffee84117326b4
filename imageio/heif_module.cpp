// HEIC and AVIF through libheif, in the module for other formats
// (other_formats.cpp opens it): libheif and its four codec libraries would
// otherwise load with every start of the programs. Nothing is thrown
// across the boundary.
#include <libheif/heif.h>

#include <opencv2/core.hpp>
#include <opencv2/imgproc.hpp>

#include <algorithm>
#include <cstring>
#include <new>
#include <string>
#include <thread>
#include <vector>

#include "imageio/heif_format.h"

namespace {

// The results, as other_formats.cpp reads them.
constexpr int kOk = 0, kRefused = 1, kFailed = 2, kTooLarge = 3, kIncomplete = 4;

struct Context {
  heif_context* ctx = heif_context_alloc();
  ~Context() { heif_context_free(ctx); }
};
struct Handle {
  heif_image_handle* handle = nullptr;
  ~Handle() { heif_image_handle_release(handle); }
};
struct Image {
  heif_image* image = nullptr;
  ~Image() { heif_image_release(image); }
};
struct Encoder {
  heif_encoder* encoder = nullptr;
  ~Encoder() {
    if (encoder) heif_encoder_release(encoder);
  }
};

bool Failed(const heif_error& error) { return error.code != heif_error_Ok; }

// What a failure of libheif's says of the file.
int CodeOf(const heif_error& error) {
  if (error.subcode == heif_suberror_End_of_data) return kIncomplete;
  if (error.subcode == heif_suberror_Security_limit_exceeded || error.code == heif_error_Memory_allocation_error)
    return kTooLarge;
  if (error.code == heif_error_Invalid_input || error.code == heif_error_Unsupported_filetype ||
      error.code == heif_error_Unsupported_feature)
    return kRefused;
  return kFailed;
}

// Too large says enough by itself; libheif's words for it add nothing.
int Fail(const heif_error& error, std::string* message) {
  const int code = CodeOf(error);
  *message = code == kTooLarge ? "" : error.message ? error.message : "libheif failed";
  return code;
}

// The primary image of the file, which is what a viewer shows.
int OpenPrimary(const std::vector<uchar>& bytes, Context& c, Handle& h, std::string* error) {
  heif_error e = heif_context_read_from_memory_without_copy(c.ctx, bytes.data(), bytes.size(), nullptr);
  if (Failed(e)) return Fail(e, error);
  e = heif_context_get_primary_image_handle(c.ctx, &h.handle);
  if (Failed(e)) return Fail(e, error);
  return kOk;
}

// The item data of a HEIF's Exif block starts with the offset of the TIFF
// header within the rest.
std::vector<uchar> TiffOfExifItem(const std::vector<uchar>& item) {
  if (item.size() < 4) return {};
  const std::size_t offset = (std::size_t{item[0]} << 24) | (std::size_t{item[1]} << 16) |
                             (std::size_t{item[2]} << 8) | item[3];
  if (offset >= item.size() - 4) return {};
  return std::vector<uchar>(item.begin() + 4 + static_cast<std::ptrdiff_t>(offset), item.end());
}

// The first block of `type` (and `contentType`, when given) that the
// primary image carries.
std::vector<uchar> MetadataBlock(const heif_image_handle* handle, const char* type, const char* contentType) {
  const int count = heif_image_handle_get_number_of_metadata_blocks(handle, type);
  if (count <= 0) return {};
  std::vector<heif_item_id> ids(static_cast<std::size_t>(count));
  heif_image_handle_get_list_of_metadata_block_IDs(handle, type, ids.data(), count);
  for (heif_item_id id : ids) {
    if (contentType && std::strcmp(heif_image_handle_get_metadata_content_type(handle, id), contentType) != 0)
      continue;
    std::vector<uchar> data(heif_image_handle_get_metadata_size(handle, id));
    if (data.empty() || Failed(heif_image_handle_get_metadata(handle, id, data.data()))) continue;
    return data;
  }
  return {};
}

struct VectorWriter {
  static heif_error Write(heif_context*, const void* data, size_t size, void* userdata) {
    auto* out = static_cast<std::vector<uchar>*>(userdata);
    const auto* bytes = static_cast<const uchar*>(data);
    out->insert(out->end(), bytes, bytes + size);
    return heif_error{heif_error_Ok, heif_suberror_Unspecified, "ok"};
  }
};

// An 8-bit image for the encoder: grey stays one plane, BGR becomes RGB,
// BGRA RGBA (libheif puts the alpha in an image of its own).
int ToHeifImage(const cv::Mat& image, Image& out, std::string* error) {
  const bool grey = image.channels() == 1, alpha = image.channels() == 4;
  heif_error e = heif_image_create(image.cols, image.rows, grey ? heif_colorspace_monochrome : heif_colorspace_RGB,
                                   grey    ? heif_chroma_monochrome
                                   : alpha ? heif_chroma_interleaved_RGBA
                                           : heif_chroma_interleaved_RGB,
                                   &out.image);
  if (Failed(e)) return Fail(e, error);
  const heif_channel channel = grey ? heif_channel_Y : heif_channel_interleaved;
  e = heif_image_add_plane(out.image, channel, image.cols, image.rows, 8);
  if (Failed(e)) return Fail(e, error);
  int stride = 0;
  uint8_t* plane = heif_image_get_plane(out.image, channel, &stride);
  cv::Mat target(image.rows, image.cols, image.type(), plane, static_cast<std::size_t>(stride));
  if (grey) {
    image.copyTo(target);
  } else {
    cv::cvtColor(image, target, alpha ? cv::COLOR_BGRA2RGBA : cv::COLOR_BGR2RGB);
  }
  return kOk;
}

// The encoders' defaults are tuned for the smallest file whatever the wait:
// x265's "slow" preset takes 5 to 12 s for a 12-megapixel photo, and aom's
// speed 6 half that. Their fastest settings take a third of the time or less.
// For HEVC, three of x265's own settings win back what the fast preset gives
// away: adaptive quantisation (mode 1, full strength) shares the bits between
// flat and busy parts of the photo as the default does, so one quality keeps
// the default's size and fidelity on smooth and on finely detailed photos
// alike; rate-distortion optimised quantisation and sign hiding make each
// coefficient cheaper. BENCHMARKS.md has the trials. An encoder without
// these parameters keeps its own defaults.
void SetFastEncoding(heif_encoder* encoder, heif_compression_format format) {
  if (format == heif_compression_HEVC) {
    if (!Failed(heif_encoder_set_parameter_string(encoder, "preset", "ultrafast"))) {
      heif_encoder_set_parameter_string(encoder, "tune", "psnr");
      heif_encoder_set_parameter_string(encoder, "x265:aq-mode", "1");
      heif_encoder_set_parameter_string(encoder, "x265:aq-strength", "1.0");
      heif_encoder_set_parameter_string(encoder, "x265:rdoq-level", "2");
      heif_encoder_set_parameter_string(encoder, "x265:signhide", "1");
      heif_encoder_set_lossy_quality(encoder, 50);
    }
    return;
  }
  if (!Failed(heif_encoder_set_parameter_integer(encoder, "speed", 9))) {
    heif_encoder_set_parameter_string(encoder, "tune", "psnr");
    const int threads = static_cast<int>(std::thread::hardware_concurrency());
    heif_encoder_set_parameter_integer(encoder, "threads", std::clamp(threads, 1, 16));
  }
}

template <class Work>
int Guarded(std::string* error, Work work) {
  try {
    return work();
  } catch (const cv::Exception& e) {
    *error = e.err;
  } catch (const std::bad_alloc&) {
    error->clear();
    return kTooLarge;
  }
  return kFailed;
}

// Decodes the primary image as libheif does by default, turned as the file
// says (irot, imir), into 8-bit BGR, or BGRA with `withAlpha`: more bits cut
// to 8, grey repeated in three channels, as the PNG reader does. An image
// that `fits` refuses is not decoded; `*error` then gives its size.
int DecodePrimary(const std::vector<uchar>& bytes, bool (*fits)(long, long), bool withAlpha, cv::Mat* image,
                  std::string* error) {
  Context c;
  Handle h;
  if (const int code = OpenPrimary(bytes, c, h, error)) return code;
  if (withAlpha && !heif_image_handle_has_alpha_channel(h.handle)) return kRefused;
  const int width = heif_image_handle_get_width(h.handle), height = heif_image_handle_get_height(h.handle);
  const int ispeWidth = heif_image_handle_get_ispe_width(h.handle);
  const int ispeHeight = heif_image_handle_get_ispe_height(h.handle);
  if (width <= 0 || height <= 0) {
    *error = "the photo has no size";
    return kRefused;
  }
  // The coded size too: the decoder allocates for it before any turning
  // or cropping.
  const bool codedFits = ispeWidth <= 0 || ispeHeight <= 0 || fits(ispeWidth, ispeHeight);
  if (!fits(width, height) || !codedFits) {
    const bool shown = codedFits;
    *error = std::to_string(shown ? width : ispeWidth) + " x " + std::to_string(shown ? height : ispeHeight);
    return kTooLarge;
  }
  Image decoded;
  const heif_error e =
      heif_decode_image(h.handle, &decoded.image, heif_colorspace_RGB,
                        withAlpha ? heif_chroma_interleaved_RGBA : heif_chroma_interleaved_RGB, nullptr);
  if (Failed(e)) return Fail(e, error);
  int stride = 0;
  const uint8_t* plane = heif_image_get_plane_readonly(decoded.image, heif_channel_interleaved, &stride);
  const int cols = heif_image_get_width(decoded.image, heif_channel_interleaved);
  const int rows = heif_image_get_height(decoded.image, heif_channel_interleaved);
  if (!plane || cols <= 0 || rows <= 0) {
    *error = "libheif gave no picture";
    return kFailed;
  }
  const cv::Mat rgb(rows, cols, withAlpha ? CV_8UC4 : CV_8UC3, const_cast<uint8_t*>(plane),
                    static_cast<std::size_t>(stride));
  cv::cvtColor(rgb, *image, withAlpha ? cv::COLOR_RGBA2BGRA : cv::COLOR_RGB2BGR);
  return kOk;
}

}  // namespace

extern "C" __attribute__((visibility("default"))) int orlena_heif_decode(const std::vector<uchar>* bytes,
                                                                       bool (*fits)(long, long), cv::Mat* image,
                                                                       std::string* error) {
  return Guarded(error, [&] { return DecodePrimary(*bytes, fits, false, image, error); });
}

// The same picture with its alpha plane as BGRA; refused (1) when the image
// has none.
extern "C" __attribute__((visibility("default"))) int orlena_heif_decode_alpha(const std::vector<uchar>* bytes,
                                                                             bool (*fits)(long, long),
                                                                             cv::Mat* image, std::string* error) {
  return Guarded(error, [&] { return DecodePrimary(*bytes, fits, true, image, error); });
}

// The EXIF, XMP and colour profile of the primary image.
extern "C" __attribute__((visibility("default"))) int orlena_heif_metadata(const std::vector<uchar>* bytes,
                                                                         imageio::MetadataBlocks* blocks,
                                                                         std::string* error) {
  return Guarded(error, [&] {
    Context c;
    Handle h;
    if (const int code = OpenPrimary(*bytes, c, h, error)) return code;
    blocks->exif = TiffOfExifItem(MetadataBlock(h.handle, "Exif", nullptr));
    blocks->xmp = MetadataBlock(h.handle, "mime", "application/rdf+xml");
    const heif_color_profile_type type = heif_image_handle_get_color_profile_type(h.handle);
    if (type == heif_color_profile_type_prof || type == heif_color_profile_type_rICC) {
      blocks->iccProfile.resize(heif_image_handle_get_raw_color_profile_size(h.handle));
      if (blocks->iccProfile.empty() ||
          Failed(heif_image_handle_get_raw_color_profile(h.handle, blocks->iccProfile.data())))
        blocks->iccProfile.clear();
    }
    return kOk;
  });
}

// Encodes an 8-bit grey, BGR or BGRA image as HEIC (HEVC) or, for ".avif", AVIF
// (AV1) with the encoder set for speed (SetFastEncoding), with `blocks` in it. Metadata
// that libheif refuses is left out and `*dropped` says why.
extern "C" __attribute__((visibility("default"))) int orlena_heif_encode(const std::string* extension,
                                                                       const cv::Mat* image,
                                                                       const imageio::MetadataBlocks* blocks,
                                                                       std::vector<uchar>* encoded,
                                                                       std::string* error, std::string* dropped) {
  return Guarded(error, [&] {
    if (image->depth() != CV_8U || image->channels() == 2) {
      *error = "only 8-bit grey, colour and colour with alpha images are written";
      return kRefused;
    }
    Context c;
    Encoder encoder;
    const heif_compression_format format =
        imageio::IsAvifExtension(*extension) ? heif_compression_AV1 : heif_compression_HEVC;
    heif_error e = heif_context_get_encoder_for_format(c.ctx, format, &encoder.encoder);
    if (Failed(e)) return Fail(e, error);
    SetFastEncoding(encoder.encoder, format);
    Image picture;
    if (const int code = ToHeifImage(*image, picture, error)) return code;
    // What libheif does not take goes without, and the caller is told.
    auto drop = [&](const char* what, const heif_error& failure) {
      *dropped += std::string(dropped->empty() ? "" : "; ") + what + ": " + failure.message;
    };
    if (!blocks->iccProfile.empty()) {
      e = heif_image_set_raw_color_profile(picture.image, "prof", blocks->iccProfile.data(),
                                           blocks->iccProfile.size());
      if (Failed(e)) drop("the colour profile", e);
    }
    Handle h;
    e = heif_context_encode_image(c.ctx, picture.image, encoder.encoder, nullptr, &h.handle);
    if (Failed(e)) return Fail(e, error);
    if (!blocks->exif.empty()) {
      e = heif_context_add_exif_metadata(c.ctx, h.handle, blocks->exif.data(), static_cast<int>(blocks->exif.size()));
      if (Failed(e)) drop("the EXIF block", e);
    }
    if (!blocks->xmp.empty()) {
      e = heif_context_add_XMP_metadata(c.ctx, h.handle, blocks->xmp.data(), static_cast<int>(blocks->xmp.size()));
      if (Failed(e)) drop("the XMP block", e);
    }
    std::vector<uchar> out;
    heif_writer writer{1, &VectorWriter::Write};
    e = heif_context_write(c.ctx, &writer, &out);
    if (Failed(e)) return Fail(e, error);
    encoded->swap(out);
    return kOk;
  });
}
