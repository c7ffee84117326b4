#pragma once
// A photo's pixels as its file holds them (16-bit samples, grey, an alpha
// plane), kept beside the 8-bit colour picture the effects work on, and
// put back when it is written.
#include <opencv2/core.hpp>

#include <string>
#include <vector>

namespace imageio {

// How the colour picture was turned upright, for turning the samples alike.
struct SamplesTurn {
  bool pngOwnExif = false;  // by a PNG's eXIf chunk, as the PNG decoder does
  int left = 0;             // then by this orientation (1 to 8; 0 none)
};

// The samples of the photo in `bytes`, turned as `colour` (its 8-bit BGR
// picture, upright) was, where they hold more than that picture: another
// depth, grey (one channel) or an alpha plane (grey and alpha as two
// channels, BGRA as four). Empty when the colour picture is all there is,
// or when the samples cannot be had at the colour picture's size.
cv::Mat DecodeSamplesBeyondColour(const std::vector<uchar>& bytes, const cv::Mat& colour, SamplesTurn turn);

// The 8-bit alpha plane of `samples`; empty when they have none.
cv::Mat AlphaPlane(const cv::Mat& samples);

// What to write for `rendered`, the 8-bit BGR (or grey) picture at the
// photo's size made from `colour`, the photo's own: `samples` themselves
// when nothing changed a pixel; otherwise the rendered picture with the
// samples' alpha beside it, in grey where it is grey (a grey result, or
// grey samples the edit left grey), and at 16 bits for 16-bit samples, the
// edit's change of each pixel carried onto them, so that a pixel the edit
// left alone keeps its 16 bits (not so for a grey result of colour
// samples, nor floating-point samples: 8 bits). `rendered` as it is
// without samples or at another size.
cv::Mat SamplesToWrite(const cv::Mat& samples, const cv::Mat& colour, const cv::Mat& rendered);

// `image` in a form the format of `extension` holds: PNG 8 or 16 bits,
// grey, colour, either with alpha (floating point becomes 16 bits); TIFF
// all of that and floating point, grey with alpha as BGRA; WebP, HEIC and
// AVIF 8 bits, with alpha as BGRA; JPEG, BMP and any other format 8-bit
// grey or colour (PPM colour only), alpha composited over white, so that no
// colour hidden under transparent pixels comes out.
cv::Mat FitToFormat(const std::string& extension, const cv::Mat& image);

}  // namespace imageio
