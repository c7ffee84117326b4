#pragma once
// What the main window and the camera window share in how they look: the
// background colour, and a picture area in the middle of each.
#include "platform/wnd.h"

constexpr COLORREF kWindowBackground = RGB(159, 121, 238);

// The middle 80 % of `window`'s client area, with margins of 10 % on each
// side, truncated to whole pixels.
CRect MiddleOf(const CWnd& window);
// Moves `area` there.
void MoveToMiddle(const CWnd& window, CWnd& area);
