#pragma once
// The cursor shapes the dialogs set while they work.
#include <functional>

enum class CursorShape { Arrow, Wait };
using HCURSOR = CursorShape;

constexpr CursorShape IDC_ARROW = CursorShape::Arrow;
constexpr CursorShape IDC_WAIT = CursorShape::Wait;

inline HCURSOR LoadCursor(void*, CursorShape shape) { return shape; }

// Shows `cursor` at once over the whole application.
HCURSOR SetCursor(HCURSOR cursor);

// Tests watch the cursor changes through this.
void SetCursorObserver(std::function<void(CursorShape)> observer);
