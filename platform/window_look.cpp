/*
 * Derives a centred area from the client size: 203 by 100 gives left 20, top 10, width 162 and
 * height 80. The result is in `window`'s client coordinates, so `area` should be its direct child.
 */
#include "platform/window_look.h"

CRect MiddleOf(const CWnd& window) {
  CRect c;
  window.GetClientRect(&c);
  const double w = c.right - c.left;
  const double h = c.bottom - c.top;
  const int x = static_cast<int>(0.1 * w + c.left), y = static_cast<int>(0.1 * h + c.top);
  return CRect(x, y, x + static_cast<int>(0.8 * w), y + static_cast<int>(0.8 * h));
}

void MoveToMiddle(const CWnd& window, CWnd& area) {
  const CRect middle = MiddleOf(window);
  area.MoveWindow(middle.left, middle.top, middle.Width(), middle.Height(), TRUE);
}
