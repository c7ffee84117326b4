#pragma once
// The zoom of a picture area, named in its top left corner for a moment
// after it changes ("100 %"), and heard by screen readers as the area's
// description for as long as it holds.
#include <string>

#include "platform/wnd.h"

class ZoomBadge {
 public:
  // How long the name stays after the last change.
  static constexpr int kShownMs = 1000;

  // Names `text` over `area` and gives the area `description`.
  static void Show(CWnd& area, const std::string& text, const std::string& description);
  // The area says `description`.
  static void Describe(CWnd& area, const std::string& description);
  // The name shown over `area` now; empty once it is hidden (for tests).
  static std::string Shown(const CWnd& area);
};
