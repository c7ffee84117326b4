#include "platform/window_look.h"

void MoveToMiddle(const CWnd& window, CWnd& area) {
  CRect c;
  window.GetClientRect(&c);
  const double w = c.right - c.left;
  const double h = c.bottom - c.top;
  area.MoveWindow(static_cast<int>(0.1 * w + c.left), static_cast<int>(0.1 * h + c.top), static_cast<int>(0.8 * w),
                  static_cast<int>(0.8 * h), TRUE);
}
