#pragma once
// Dialog templates: the controls of a dialog, their ids, captions and
// places in dialog units. Tab follows the controls as they stand on screen,
// row by row (ReadingOrder); the first control that takes the keyboard in
// the template's order has it when the dialog opens.
#include <cstddef>
#include <string>
#include <vector>

enum class ControlKind {
  PushButton,
  DefPushButton,
  Label,         // left-aligned static text
  PictureFrame,  // static control drawn as a black frame
  ComboBox,      // editable field with a drop-down list
  Trackbar,      // horizontal slider without tick marks
  CheckBox,      // a box with its text to the right, checked or not
};

struct ControlTemplate {
  ControlKind kind;
  int id;  // -1 for labels nobody addresses
  std::string text;
  int x, y, cx, cy;  // dialog units
  // What a screen reader says for a control that shows no text of its own
  // (a picture area). A list or slider needs none: it takes the text of the
  // label that stands just before it in the template.
  std::string name = {};
  std::string description = {};
};

// How a control follows the dialog's size: percentages of the size change
// by which it moves and grows.
struct DynamicLayoutRule {
  int id;
  int moveX, moveY, sizeX, sizeY;
};

struct DialogTemplate {
  std::string caption;
  int cx, cy;  // dialog units
  // The program's own window: an ordinary top-level window that other
  // programs' windows can cover, blocked by the dialogs it opens. Otherwise
  // a dialog, modal over the window that opens it.
  bool appWindow = false;
  bool sizingFrame = false;    // resizable
  bool minMaxBoxes = false;
  int fontPointSize = 8;
  std::vector<ControlTemplate> controls;
  std::vector<DynamicLayoutRule> dynamicLayout;  // non-empty makes the dialog resizable
};

// The template's controls as a reader meets them on screen: rows from top
// to bottom, each from left to right. Controls whose tops lie within the
// height of a row's first control share its row. Indices into `controls`.
std::vector<std::size_t> ReadingOrder(const std::vector<ControlTemplate>& controls);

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
