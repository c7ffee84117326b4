#pragma once
// The crop tool's frame as a rectangle of the photo's own pixels, and what
// the mouse and keys do to it: moved, resized by a corner or an edge, drawn
// anew, kept to a ratio, always inside the photo and at least a pixel. No
// screen here: the tool maps the pointer to the photo before asking.
#include <opencv2/core.hpp>
#include <string>
#include <vector>

// A ratio the frame may keep: width to height, none, or the photo's own.
struct CropRatio {
  enum class Of { Fixed, Free, Photo, PhotoTurned };
  const char* name;  // as the list shows it
  Of of;
  int width = 0;  // for Fixed
  int height = 0;
};

// "Free", "Original", "Square", "4:5", "3:2", "16:9", then the turned
// ratios "5:4", "2:3", "9:16" and "Original, turned".
const std::vector<CropRatio>& CropRatios();

// The part of the frame the pointer holds.
enum class CropGrip { None, Inside, Left, Top, Right, Bottom, TopLeft, TopRight, BottomLeft, BottomRight };

class CropFrame {
 public:
  // The whole photo, free.
  explicit CropFrame(cv::Size photo);

  const cv::Rect& Rect() const { return m_rect; }
  cv::Size Photo() const { return m_photo; }
  // Puts the frame on `rect`, cut to the photo (the whole photo when
  // nothing of it is left), and its ratio to "Free": a rectangle given is
  // taken as it is.
  void SetRect(const cv::Rect& rect);

  // The ratio, an index into CropRatios(). Choosing one makes the frame the
  // largest of that ratio inside it, about the same centre.
  int RatioIndex() const { return m_ratio; }
  void SetRatio(int index);

  // Moved by (dx, dy) photo pixels, stopping at the photo's edges.
  void Move(int dx, int dy);
  // The right and bottom edges moved by (dw, dh), the top left staying; a
  // kept ratio follows the side that was changed.
  void Resize(int dw, int dh);
  // A corner or an edge dragged to `to` (photo pixels), the opposite corner
  // or edge staying; a corner dragged across its anchor turns the frame
  // over there. Inside and None do nothing: a drag inside is Move.
  void Drag(CropGrip grip, cv::Point2d to);
  // A new frame drawn from `anchor` to `to`, as a press outside the frame
  // and a drag make it.
  void Draw(cv::Point2d anchor, cv::Point2d to);

  // "1234 x 567 pixels"
  std::string SizeText() const;

 private:
  // width / height of the kept ratio; 0 when free.
  double Aspect() const;
  // The frame from a fixed corner `anchor` towards `to`, kept to the ratio
  // and inside the photo.
  void FromCorner(cv::Point anchor, cv::Point2d to);

  cv::Size m_photo;
  cv::Rect m_rect;
  int m_ratio = 0;
};
