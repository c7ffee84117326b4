/*
 * Works out a picture area inside a window, a tenth in from each edge, and moves a control there.
 */
#include "platform/window_look.h"

#include <algorithm>

CRect MiddleOf(const CWnd& window) {
  CRect c;
  window.GetClientRect(&c);
  const double w = c.right - c.left;
  const double h = c.bottom - c.top;
  const int x = static_cast<int>(0.1 * w + c.left), y = static_cast<int>(0.1 * h + c.top);
  return CRect(x, y, x + static_cast<int>(0.8 * w), y + static_cast<int>(0.8 * h));
}

CRect MiddleBelow(int width, int height, int lowestTop) {
  const int x = static_cast<int>(0.1 * width), y = static_cast<int>(0.1 * height);
  const int right = x + static_cast<int>(0.8 * width), bottom = y + static_cast<int>(0.8 * height);
  // With height 200 and lowestTop 50, y is 20 and bottom 180, so the area spans 50 to 180.
  const int top = std::max(y, lowestTop);
  // A lowestTop past bottom gives height 0, not a negative one.
  return CRect(x, top, right, std::max(top, bottom));
}

void MoveToMiddle(const CWnd& window, CWnd& area, int lowestTop) {
  CRect c;
  window.GetClientRect(&c);
  const CRect middle = MiddleBelow(c.Width(), c.Height(), lowestTop);
  area.MoveWindow(middle.left, middle.top, middle.Width(), middle.Height(), TRUE);
}
