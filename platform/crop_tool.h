#pragma once
// The crop tool: a frame over the picture, the outside darkened, with
// handles on its corners and edges, a list of ratios, and the crop's size in
// the photo's own pixels beside it. It reads and writes a rectangle of the
// photo, mapping it to the view by the view's zoom and pan, so it works at
// the fit and at any zoom alike.
//
// Mouse: drag a handle to resize, inside to move, outside to draw a new
// frame. Keys, while it has the focus: the arrows move the frame, Ctrl with
// the arrows moves its right and bottom edges, Shift makes either step ten
// times larger; Enter applies, Escape leaves.
#include <functional>
#include <memory>
#include <string>

#include <opencv2/core.hpp>

#include "platform/crop_frame.h"
#include "platform/photo_on_view.h"
#include "platform/win_types.h"

class CropTool {
 public:
  // What the user decided. They are called as they are: a window runs them
  // through its handler guard itself. Either may stop the tool.
  struct Handlers {
    std::function<void(const cv::Rect& photoRect)> apply;  // Enter
    std::function<void()> leave;                           // Escape
  };

  CropTool();
  ~CropTool();
  CropTool(const CropTool&) = delete;
  CropTool& operator=(const CropTool&) = delete;

  // Puts the frame over `view` (the picture's drawing area) for a photo of
  // `photo` pixels shown as `mapping`, on the whole photo, free, and gives
  // it the keyboard focus. A tool already shown is stopped first.
  void Start(HWND view, cv::Size photo, const PhotoOnView& mapping, Handlers handlers);
  // Takes the frame away; nothing is applied. Should the frame have the
  // keyboard, it goes back to what had it before Start.
  void Stop();
  bool Active() const;

  // After the view was zoomed or moved: the frame stays on the same photo pixels.
  void SetMapping(const PhotoOnView& mapping);

  // The frame, in the photo's pixels.
  cv::Rect Rect() const;
  void SetRect(const cv::Rect& photoRect);
  // An index into CropRatios().
  int RatioIndex() const;
  void SetRatio(int index);
  // What is shown beside the frame, e.g. "1234 x 567 pixels".
  std::string SizeText() const;

  // The widget over the view that draws the frame and takes the mouse and
  // keys (null while stopped), and the ratio list on it, for tests.
  HWND Overlay() const;
  HWND RatioList() const;

 private:
  struct Impl;
  std::unique_ptr<Impl> m_impl;
};
