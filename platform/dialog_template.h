#pragma once
// Dialog templates: the controls of a dialog, their ids, captions and
// places in dialog units, in tab order.
#include <string>
#include <vector>

enum class ControlKind {
  PushButton,
  DefPushButton,
  Label,         // left-aligned static text
  PictureFrame,  // static control drawn as a black frame
  ComboBox,      // editable field with a drop-down list
  Trackbar,      // horizontal slider without tick marks
};

struct ControlTemplate {
  ControlKind kind;
  int id;  // -1 for labels nobody addresses
  std::string text;
  int x, y, cx, cy;  // dialog units
};

// How a control follows the dialog's size: percentages of the size change
// by which it moves and grows.
struct DynamicLayoutRule {
  int id;
  int moveX, moveY, sizeX, sizeY;
};

struct DialogTemplate {
  int id;
  std::string caption;
  int cx, cy;  // dialog units
  bool topMost = false;        // stays above other windows
  bool sizingFrame = false;    // resizable
  bool minMaxBoxes = false;
  int fontPointSize = 8;
  std::vector<ControlTemplate> controls;
  std::vector<DynamicLayoutRule> dynamicLayout;  // non-empty makes the dialog resizable
};

// Dialog units to pixels with the dialog font's base units, as the
// dialog manager converts them: x * baseX / 4, y * baseY / 8, rounded.
struct DialogBaseUnits {
  int x = 6;
  int y = 13;
  int ToPixelsX(int dlu) const { return (dlu * x * 2 + 4) / 8; }
  int ToPixelsY(int dlu) const { return (dlu * y * 2 + 8) / 16; }
};

// Base units of the dialog font at the given point size on this system.
DialogBaseUnits DialogFontBaseUnits(int pointSize);
