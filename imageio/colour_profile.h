#pragma once
// Colours through their ICC profiles, with LittleCMS: the numbers of a CMYK
// photo, and those of a photo in a wide space (Adobe RGB, Display P3) shown
// on a screen that takes sRGB.
#include <memory>
#include <vector>

#include <opencv2/core.hpp>

namespace imageio {

// The space an ICC profile's header names (bytes 16 to 19).
enum class ProfileSpace { None, Grey, Rgb, Cmyk, Other };
ProfileSpace SpaceOf(const std::vector<uchar>& profile);

// `cmyk` (CV_8UC4, as libjpeg gives a JPEG's samples, inverted where the
// file says Adobe's way) in sRGB as 8-bit BGR, through `profile`. False,
// with `bgr` untouched, when the profile is not a CMYK one LittleCMS can use.
bool CmykToSrgb(const cv::Mat& cmyk, bool inverted, const std::vector<uchar>& profile, cv::Mat* bgr);

// What a screen that takes sRGB should be given for a photo whose numbers
// are in `profile`'s space. Made once a photo: the transform is prepared
// from the profile, and is no transform at all for sRGB itself, for a
// profile that is not an RGB one (a CMYK photo's, which the decoder has
// already applied; a grey one) and for none.
class SrgbForScreen {
 public:
  SrgbForScreen();
  explicit SrgbForScreen(const std::vector<uchar>& profile);
  ~SrgbForScreen();
  SrgbForScreen(SrgbForScreen&&) noexcept;
  SrgbForScreen& operator=(SrgbForScreen&&) noexcept;

  // Whether Converted changes anything.
  bool Converts() const { return m_transform != nullptr; }
  // `bgr` (8-bit, three channels; anything else as it is) in sRGB.
  cv::Mat Converted(const cv::Mat& bgr) const;

 private:
  struct Transform;
  std::unique_ptr<Transform> m_transform;
};

}  // namespace imageio
