// The first frame of an animated WebP, through libwebp's demuxer (OpenCV's
// codec refuses animations).
#include <webp/demux.h>

#include "imageio/module_decoders.h"

namespace imageio {

// Returns 0 with the picture in `image`, 1 when the frames cannot be read, 2 when libwebp refuses
// the options, which leaves `error` untouched, and 3 for an oversized canvas, whose dimensions
// become the `error` text.
int DecodeFirstWebpFrame(const std::vector<uchar>& bytes, int flags, cv::Mat* image, std::string* error) {
  WebPAnimDecoderOptions options;
  if (!WebPAnimDecoderOptionsInit(&options)) return 2;
  options.color_mode = MODE_BGRA;
  options.use_threads = 0;
  // WebPData only points at `bytes`, so they must stay in place until the decoder is deleted.
  const WebPData data{bytes.data(), bytes.size()};
  WebPAnimDecoder* decoder = WebPAnimDecoderNew(&data, &options);
  if (!decoder) {
    *error = "an animated WebP image whose frames cannot be read";
    return 1;
  }
  WebPAnimInfo info;
  uint8_t* frame = nullptr;
  int timestamp = 0;
  int code = 1;
  if (!WebPAnimDecoderGetInfo(decoder, &info)) {
    *error = "an animated WebP image whose frames cannot be read";
  } else if (info.canvas_width > (1u << 20) || info.canvas_height > (1u << 20) ||
             static_cast<unsigned long long>(info.canvas_width) * info.canvas_height > (1ull << 30)) {
    *error = std::to_string(info.canvas_width) + " x " + std::to_string(info.canvas_height);
    // Sides are capped at 2^20 and the area at 2^30: 32768 x 32768 just passes, while 40000 x
    // 30000 is refused for its area.
    code = 3;
  } else if (WebPAnimDecoderGetNext(decoder, &frame, &timestamp)) {
    const cv::Mat bgra(static_cast<int>(info.canvas_height), static_cast<int>(info.canvas_width), CV_8UC4, frame);
    // The file says whether any frame is transparent.
    const bool alpha = (bytes[20] & 0x10) != 0;
    cv::Mat samples;
    if (alpha) {
      // `bgra` borrows the decoder's canvas, which WebPAnimDecoderDelete frees, hence a copy.
      samples = bgra.clone();
    } else {
      samples.create(bgra.size(), CV_8UC3);
      const int pairs[] = {0, 0, 1, 1, 2, 2};
      cv::mixChannels(&bgra, 1, &samples, 1, pairs, 3);
    }
    *image = AsDecodedWith(samples, flags);
    code = 0;
  } else {
    *error = "an animated WebP image whose first frame cannot be read";
  }
  WebPAnimDecoderDelete(decoder);
  return code;
}

}  // namespace imageio
