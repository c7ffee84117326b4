/*
 * Checks ICC headers and runs pixels through LittleCMS transforms that end in 8-bit BGR sRGB.
 * SpaceOf guards both uses: CmykToSrgb builds a transform, applies it once and deletes it, while
 * SrgbForScreen keeps one for repeated calls, unless it would hardly change a colour. Failure to
 * build a transform is reported as false by the first and leaves the second passing pictures
 * through.
 */
#include "imageio/colour_profile.h"

#include <lcms2.h>

#include <algorithm>
#include <cstdlib>
#include <string>

namespace imageio {
namespace {

// A profile whose header misstates its size, or that LittleCMS refuses, is
// none.
cmsHPROFILE OpenProfile(const std::vector<uchar>& profile) {
  // SpaceOf has matched the size with a 32-bit header field, so the cast below loses nothing.
  if (SpaceOf(profile) == ProfileSpace::None) return nullptr;
  return cmsOpenProfileFromMemTHR(nullptr, profile.data(), static_cast<cmsUInt32Number>(profile.size()));
}

// Perceptual, as lcms's own tools convert by default; black point
// compensation keeps the shadows of a print profile from going flat grey.
cmsHTRANSFORM TransformToSrgb(const std::vector<uchar>& profile, cmsUInt32Number input) {
  cmsHPROFILE from = OpenProfile(profile);
  if (!from) return nullptr;
  cmsHPROFILE srgb = cmsCreate_sRGBProfileTHR(nullptr);
  cmsHTRANSFORM transform =
      srgb ? cmsCreateTransformTHR(nullptr, from, input, srgb, TYPE_BGR_8, INTENT_PERCEPTUAL, 0) : nullptr;
  // A finished transform no longer needs its profiles, so both are closed whether or not it was
  // made.
  if (srgb) cmsCloseProfile(srgb);
  cmsCloseProfile(from);
  return transform;
}

// Goes row by row because a cv::Mat may have padding between rows; `to` must already have the size
// of `from` and the transform's output format.
void Apply(cmsHTRANSFORM transform, const cv::Mat& from, cv::Mat& to) {
  for (int y = 0; y < from.rows; ++y)
    cmsDoTransform(transform, from.ptr(y), to.ptr(y), static_cast<cmsUInt32Number>(from.cols));
}

// Whether `transform` leaves 8-bit colours within a step of themselves: an
// sRGB profile by another maker, or another version of it, which would cost
// every redraw for nothing.
bool AlmostIdentity(cmsHTRANSFORM transform) {
  // Six levels a channel, 0, 51, ... 255, give 216 colours, including black, white and the pure
  // primaries.
  cv::Mat probe(1, 6 * 6 * 6, CV_8UC3), out(probe.size(), CV_8UC3);
  int i = 0;
  for (int b = 0; b < 6; ++b)
    for (int g = 0; g < 6; ++g)
      for (int r = 0; r < 6; ++r) probe.at<cv::Vec3b>(0, i++) = cv::Vec3b(uchar(b * 51), uchar(g * 51), uchar(r * 51));
  Apply(transform, probe, out);
  // NORM_INF is the largest difference in a single channel, so one value off by 2 is enough to
  // keep the transform.
  return cv::norm(probe, out, cv::NORM_INF) <= 1;
}

}  // namespace

ProfileSpace SpaceOf(const std::vector<uchar>& profile) {
  if (profile.size() < 128) return ProfileSpace::None;
  // The header's first four bytes hold the profile's size, big-endian.
  const std::size_t declared = (std::size_t{profile[0]} << 24) | (std::size_t{profile[1]} << 16) |
                               (std::size_t{profile[2]} << 8) | profile[3];
  if (declared != profile.size()) return ProfileSpace::None;
  const std::string space(profile.begin() + 16, profile.begin() + 20);
  if (space == "GRAY") return ProfileSpace::Grey;
  if (space == "RGB ") return ProfileSpace::Rgb;
  if (space == "CMYK") return ProfileSpace::Cmyk;
  return ProfileSpace::Other;
}

bool CmykToSrgb(const cv::Mat& cmyk, bool inverted, const std::vector<uchar>& profile, cv::Mat* bgr) {
  if (cmyk.type() != CV_8UC4 || SpaceOf(profile) != ProfileSpace::Cmyk) return false;
  cmsHTRANSFORM transform = TransformToSrgb(profile, inverted ? TYPE_CMYK_8_REV : TYPE_CMYK_8);
  if (!transform) return false;
  cv::Mat converted(cmyk.size(), CV_8UC3);
  Apply(transform, cmyk, converted);
  cmsDeleteTransform(transform);
  *bgr = converted;
  return true;
}

struct SrgbForScreen::Transform {
  cmsHTRANSFORM handle;
  ~Transform() { cmsDeleteTransform(handle); }
};

SrgbForScreen::SrgbForScreen(const std::vector<uchar>& profile) {
  if (SpaceOf(profile) != ProfileSpace::Rgb) return;
  cmsHTRANSFORM transform = TransformToSrgb(profile, TYPE_BGR_8);
  if (!transform) return;
  if (AlmostIdentity(transform)) {
    // Nothing owns the handle yet, so it is deleted by hand; after the reset below, ~Transform
    // does it.
    cmsDeleteTransform(transform);
    return;
  }
  m_transform.reset(new Transform{transform});
}

// Defaulted here, where Transform is complete, as unique_ptr needs in order to delete it.
SrgbForScreen::SrgbForScreen() = default;
SrgbForScreen::~SrgbForScreen() = default;
SrgbForScreen::SrgbForScreen(SrgbForScreen&&) noexcept = default;
SrgbForScreen& SrgbForScreen::operator=(SrgbForScreen&&) noexcept = default;

cv::Mat SrgbForScreen::Converted(const cv::Mat& bgr) const {
  // The Mat returned here shares its pixels with `bgr`, so writing to it changes the caller's
  // picture.
  if (!m_transform || bgr.type() != CV_8UC3) return bgr;
  cv::Mat converted(bgr.size(), CV_8UC3);
  Apply(m_transform->handle, bgr, converted);
  return converted;
}

}  // namespace imageio
