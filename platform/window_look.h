#pragma once
// What the main window and the camera window share in how they look: the
// background colour, and a picture area in the middle of each.
#include "platform/wnd.h"

constexpr COLORREF kWindowBackground = RGB(159, 121, 238);

// The middle 80 % of `window`'s client area, with margins of 10 % on each
// side, truncated to whole pixels.
CRect MiddleOf(const CWnd& window);
// The middle of a client area of width x height as MiddleOf gives it, but
// beginning no higher than `lowestTop`: on a low window, where the top
// margin would reach into the controls above the picture, the area starts
// below them and keeps its bottom margin.
CRect MiddleBelow(int width, int height, int lowestTop);
// Moves `area` to the middle of `window`, no higher than `lowestTop`.
void MoveToMiddle(const CWnd& window, CWnd& area, int lowestTop);
