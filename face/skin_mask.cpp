#include "face/skin_mask.h"

#include <algorithm>
#include <cmath>
#include <stdexcept>

#include <opencv2/imgproc.hpp>

namespace face {
namespace {

// The parts of the 68-point model, as [first, last] index ranges.
struct Part {
  int first, last;
};
constexpr Part kJaw{0, 16}, kRightBrow{17, 21}, kLeftBrow{22, 26}, kNoseBridgeTop{27, 27}, kChin{8, 8},
    kLowerNose{31, 35}, kNoseTip{30, 30}, kRightEye{36, 41}, kLeftEye{42, 47}, kOuterLips{48, 59};

// How far the forehead goes above the brows, as a share of the length from
// the chin to the top of the nose's bridge: about the brow-to-hairline
// height of an adult face, short of the hair itself.
constexpr double kForeheadShare = 0.32;

// Margins as shares of the distance between the eyes' centres, so the mask
// scales with the face: lashes and lid lines around the eyes, the brows'
// width, the lips' border, the nostrils' rims, and the feathered band.
constexpr double kEyeMargin = 0.10, kBrowThickness = 0.26, kLipMargin = 0.06, kNostrilMargin = 0.05,
                 kFeather = 0.10;

cv::Point2f Centre(const std::vector<cv::Point2f>& p, Part part) {
  cv::Point2f sum(0, 0);
  for (int i = part.first; i <= part.last; ++i) sum += p[i];
  return sum / static_cast<float>(part.last - part.first + 1);
}

std::vector<cv::Point> Polygon(const std::vector<cv::Point2f>& p, Part part, cv::Point2f offset) {
  std::vector<cv::Point> out;
  for (int i = part.first; i <= part.last; ++i) out.emplace_back(cv::Point(std::lround(p[i].x - offset.x),
                                                                          std::lround(p[i].y - offset.y)));
  return out;
}

// A hard-edged region grown by `margin` pixels, painted 0 into `skin`.
void CutOut(cv::Mat& skin, const std::vector<cv::Point>& region, int margin, bool asLine = false) {
  cv::Mat part = cv::Mat::zeros(skin.size(), CV_8UC1);
  if (asLine) {
    cv::polylines(part, region, false, cv::Scalar(255), std::max(1, 2 * margin + 1), cv::LINE_8);
  } else {
    std::vector<cv::Point> hull;
    cv::convexHull(region, hull);
    cv::fillConvexPoly(part, hull, cv::Scalar(255), cv::LINE_8);
    if (margin > 0)
      cv::dilate(part, part, cv::getStructuringElement(cv::MORPH_ELLIPSE, {2 * margin + 1, 2 * margin + 1}));
  }
  skin.setTo(0, part);
}

}  // namespace

SkinMask MakeSkinMask(const std::vector<cv::Point2f>& p, cv::Size picture) {
  if (p.size() != 68) throw std::invalid_argument("a skin mask needs the 68 points of a face");
  const double eyes = std::max(1.0, cv::norm(Centre(p, kLeftEye) - Centre(p, kRightEye)));
  // "Up" along the face, so a tilted head gets its forehead where it is.
  const cv::Point2f rise = Centre(p, kNoseBridgeTop) - Centre(p, kChin);
  const cv::Point2f forehead = rise * static_cast<float>(kForeheadShare);

  std::vector<cv::Point2f> outline(p.begin() + kJaw.first, p.begin() + kJaw.last + 1);
  for (int i = kLeftBrow.last; i >= kRightBrow.first; --i) outline.push_back(p[i] + forehead);

  const cv::Rect whole(cv::Point(), picture);
  const cv::Rect box = cv::boundingRect(outline) & whole;
  SkinMask mask{box, cv::Mat()};
  if (box.empty()) return mask;
  const cv::Point2f origin(static_cast<float>(box.x), static_cast<float>(box.y));

  // Skin as a hard-edged region first, one pixel of nothing around it so the
  // feathering below sees an edge where the outline meets the box (a face
  // cut by the picture's edge fades out towards it too).
  cv::Mat skin = cv::Mat::zeros(box.height + 2, box.width + 2, CV_8UC1);
  const cv::Point2f inner = origin - cv::Point2f(1, 1);
  std::vector<cv::Point> shape;
  for (const cv::Point2f& q : outline) shape.emplace_back(std::lround(q.x - inner.x), std::lround(q.y - inner.y));
  std::vector<cv::Point> hull;
  cv::convexHull(shape, hull);
  cv::fillConvexPoly(skin, hull, cv::Scalar(255), cv::LINE_8);

  const auto px = [&](double share) { return static_cast<int>(std::lround(share * eyes)); };
  CutOut(skin, Polygon(p, kRightEye, inner), px(kEyeMargin));
  CutOut(skin, Polygon(p, kLeftEye, inner), px(kEyeMargin));
  CutOut(skin, Polygon(p, kRightBrow, inner), px(kBrowThickness / 2), true);
  CutOut(skin, Polygon(p, kLeftBrow, inner), px(kBrowThickness / 2), true);
  CutOut(skin, Polygon(p, kOuterLips, inner), px(kLipMargin));
  std::vector<cv::Point> nostrils = Polygon(p, kLowerNose, inner);
  nostrils.push_back(Polygon(p, kNoseTip, inner).front());
  CutOut(skin, nostrils, px(kNostrilMargin));

  // Feathered inwards only: the weight is the distance to the nearest pixel
  // that is not skin, up to the band's width, so it is 0 on every edge.
  cv::Mat distance;
  cv::distanceTransform(skin, distance, cv::DIST_L2, cv::DIST_MASK_PRECISE);
  const double band = std::max(1.0, kFeather * eyes);
  cv::Mat weight;
  distance(cv::Rect(1, 1, box.width, box.height)).convertTo(weight, CV_8UC1, 255.0 / band);
  mask.weight = weight;
  return mask;
}

}  // namespace face
