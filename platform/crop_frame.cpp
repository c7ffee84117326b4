#include "platform/crop_frame.h"

#include <algorithm>
#include <cmath>
#include <utility>

namespace {

using Of = CropRatio::Of;

int Round(double v) { return static_cast<int>(std::lround(v)); }

// The largest size of aspect `aspect` within max.
cv::Size FitAspect(double aspect, cv::Size max) {
  int w = max.width, h = std::max(1, Round(w / aspect));
  if (h > max.height) {
    h = max.height;
    w = std::clamp(Round(h * aspect), 1, max.width);
  }
  return {w, h};
}

cv::Rect Transposed(const cv::Rect& r) { return {r.y, r.x, r.height, r.width}; }
cv::Size Transposed(cv::Size s) { return {s.height, s.width}; }

// The right edge of `rect` dragged to x = `to`, in a photo of size `photo`;
// the left edge stays, and a drag past it turns the frame over to its left.
// With an aspect, the height follows about the frame's middle. The other
// three edges are this one seen turned or mirrored.
cv::Rect RightEdgeTo(cv::Rect rect, double to, cv::Size photo, double aspect) {
  const int anchor = rect.x;
  const bool leftwards = to < anchor;
  const int room = leftwards ? anchor : photo.width - anchor;
  int w = std::clamp(Round(std::abs(to - anchor)), 1, std::max(1, room));
  if (aspect > 0) {
    const cv::Size fitted = FitAspect(aspect, {w, photo.height});
    w = fitted.width;
    const double middle = rect.y + rect.height / 2.0;
    rect.height = fitted.height;
    rect.y = std::clamp(Round(middle - fitted.height / 2.0), 0, photo.height - fitted.height);
  }
  rect.width = w;
  rect.x = leftwards && room > 0 ? anchor - w : anchor;
  return rect;
}

cv::Rect MirroredX(const cv::Rect& r, cv::Size photo) { return {photo.width - r.x - r.width, r.y, r.width, r.height}; }

}  // namespace

const std::vector<CropRatio>& CropRatios() {
  static const std::vector<CropRatio> ratios = {
      {"Free", Of::Free},          {"Original", Of::Photo},  {"Square", Of::Fixed, 1, 1},
      {"4:5", Of::Fixed, 4, 5},     {"3:2", Of::Fixed, 3, 2}, {"16:9", Of::Fixed, 16, 9},
      {"5:4", Of::Fixed, 5, 4},     {"2:3", Of::Fixed, 2, 3}, {"9:16", Of::Fixed, 9, 16},
      {"Original, turned", Of::PhotoTurned},
  };
  return ratios;
}

CropFrame::CropFrame(cv::Size photo) : m_photo(std::max(photo.width, 1), std::max(photo.height, 1)),
                                       m_rect(cv::Point(), m_photo) {}

void CropFrame::SetRect(const cv::Rect& rect) {
  const cv::Rect inside = rect & cv::Rect(cv::Point(), m_photo);
  m_rect = inside.empty() ? cv::Rect(cv::Point(), m_photo) : inside;
  m_ratio = 0;
}

double CropFrame::Aspect() const {
  const CropRatio& r = CropRatios()[m_ratio];
  switch (r.of) {
    case Of::Free: return 0;
    case Of::Photo: return static_cast<double>(m_photo.width) / m_photo.height;
    case Of::PhotoTurned: return static_cast<double>(m_photo.height) / m_photo.width;
    case Of::Fixed: return static_cast<double>(r.width) / r.height;
  }
  return 0;
}

void CropFrame::SetRatio(int index) {
  if (index < 0 || index >= static_cast<int>(CropRatios().size())) return;
  m_ratio = index;
  const double aspect = Aspect();
  if (aspect <= 0) return;
  const cv::Size size = FitAspect(aspect, m_rect.size());
  m_rect = cv::Rect(m_rect.x + (m_rect.width - size.width) / 2, m_rect.y + (m_rect.height - size.height) / 2,
                    size.width, size.height);
}

void CropFrame::Move(int dx, int dy) {
  m_rect.x = std::clamp(m_rect.x + dx, 0, m_photo.width - m_rect.width);
  m_rect.y = std::clamp(m_rect.y + dy, 0, m_photo.height - m_rect.height);
}

void CropFrame::Resize(int dw, int dh) {
  const cv::Size room(m_photo.width - m_rect.x, m_photo.height - m_rect.y);
  int w = std::clamp(m_rect.width + dw, 1, room.width);
  int h = std::clamp(m_rect.height + dh, 1, room.height);
  const double aspect = Aspect();
  if (aspect > 0) {
    // The side that was changed leads; the other follows, within the room.
    if (dw != 0)
      h = std::max(1, Round(w / aspect));
    else
      w = std::max(1, Round(h * aspect));
    if (w > room.width || h > room.height) {
      const cv::Size fitted = FitAspect(aspect, room);
      w = fitted.width;
      h = fitted.height;
    }
  }
  m_rect.width = w;
  m_rect.height = h;
}

void CropFrame::FromCorner(cv::Point anchor, cv::Point2d to) {
  // A pointer beyond the photo holds the frame at its edge.
  to = {std::clamp(to.x, 0.0, double(m_photo.width)), std::clamp(to.y, 0.0, double(m_photo.height))};
  // Which way from the anchor, and how much room the photo leaves there.
  int dirX = to.x < anchor.x ? -1 : 1, dirY = to.y < anchor.y ? -1 : 1;
  if (dirX > 0 && anchor.x >= m_photo.width) dirX = -1;
  if (dirX < 0 && anchor.x <= 0) dirX = 1;
  if (dirY > 0 && anchor.y >= m_photo.height) dirY = -1;
  if (dirY < 0 && anchor.y <= 0) dirY = 1;
  const cv::Size room(dirX > 0 ? m_photo.width - anchor.x : anchor.x,
                      dirY > 0 ? m_photo.height - anchor.y : anchor.y);
  int w = std::clamp(Round(std::abs(to.x - anchor.x)), 1, room.width);
  int h = std::clamp(Round(std::abs(to.y - anchor.y)), 1, room.height);
  const double aspect = Aspect();
  if (aspect > 0) {
    // The frame covers the pointer's box, so that its corner follows the
    // pointer along whichever side leads, then fits the room.
    if (w < h * aspect)
      w = Round(h * aspect);
    else
      h = std::max(1, Round(w / aspect));
    if (w > room.width || h > room.height) {
      const double shrink = std::min(static_cast<double>(room.width) / w, static_cast<double>(room.height) / h);
      const cv::Size fitted = FitAspect(aspect, {std::max(1, static_cast<int>(w * shrink)),
                                                 std::max(1, static_cast<int>(h * shrink))});
      w = fitted.width;
      h = fitted.height;
    }
  }
  m_rect = cv::Rect(dirX > 0 ? anchor.x : anchor.x - w, dirY > 0 ? anchor.y : anchor.y - h, w, h);
}

void CropFrame::Drag(CropGrip grip, cv::Point2d to) {
  const cv::Rect& r = m_rect;
  const double aspect = Aspect();
  switch (grip) {
    case CropGrip::TopLeft: FromCorner(r.br(), to); break;
    case CropGrip::TopRight: FromCorner({r.x, r.y + r.height}, to); break;
    case CropGrip::BottomLeft: FromCorner({r.x + r.width, r.y}, to); break;
    case CropGrip::BottomRight: FromCorner(r.tl(), to); break;
    case CropGrip::Right: m_rect = RightEdgeTo(r, to.x, m_photo, aspect); break;
    case CropGrip::Left:
      m_rect = MirroredX(RightEdgeTo(MirroredX(r, m_photo), m_photo.width - to.x, m_photo, aspect), m_photo);
      break;
    case CropGrip::Bottom:
      m_rect = Transposed(RightEdgeTo(Transposed(r), to.y, Transposed(m_photo), aspect > 0 ? 1 / aspect : 0));
      break;
    case CropGrip::Top: {
      // Turned onto its side, then mirrored: the top edge becomes a right one.
      const cv::Size t = Transposed(m_photo);
      const cv::Rect turned = MirroredX(Transposed(r), t);
      m_rect = Transposed(MirroredX(RightEdgeTo(turned, t.width - to.y, t, aspect > 0 ? 1 / aspect : 0), t));
      break;
    }
    case CropGrip::Inside:
    case CropGrip::None: break;
  }
}

void CropFrame::Draw(cv::Point2d anchor, cv::Point2d to) {
  const cv::Point corner(std::clamp(Round(anchor.x), 0, m_photo.width), std::clamp(Round(anchor.y), 0, m_photo.height));
  FromCorner(corner, to);
}

std::string CropFrame::SizeText() const {
  return std::to_string(m_rect.width) + " x " + std::to_string(m_rect.height) + " pixels";
}
