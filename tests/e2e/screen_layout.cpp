/*
 * Turns the app's dialog templates into pixel positions for the end-to-end tests, and checks a
 * message box in a screenshot against a Qt replica. Both the printed places and the picture's top
 * edge come from converting template units with the dialog font's base units, except that a combo
 * box's height is measured from a real widget. Widgets are built even where nothing is shown, so a
 * QApplication must exist before these functions are called.
 */
#include <QApplication>
#include <QComboBox>
#include <QLabel>
#include <QMessageBox>
#include <QWidget>
#include <algorithm>
#include <cstdlib>
#include <ostream>

#include <opencv2/imgcodecs.hpp>

#include "app/main_dialog_template.h"
#include "camera/camera_template.h"
#include "e2e_probe.h"

namespace e2e {
namespace {

const char* KindName(ControlKind kind) {
  switch (kind) {
    case ControlKind::PushButton:
    case ControlKind::DefPushButton:
      return "Button";
    case ControlKind::Label:
      return "Label";
    case ControlKind::PictureFrame:
      return "Picture";
    case ControlKind::ComboBox:
      return "ComboBox";
    case ControlKind::Trackbar:
      return "Trackbar";
    case ControlKind::CheckBox:
      return "CheckBox";
  }
  return "Control";
}

// A combo box is as high as the toolkit draws an editable one in the
// dialog's font; the template's height is that of its dropped list.
int ComboHeight(int pointSize) {
  // The combo takes its font from its parent, so the point size goes on the dialog; sizeHint needs
  // no window on screen.
  QWidget dialog;
  QFont font = dialog.font();
  font.setPointSize(pointSize);
  dialog.setFont(font);
  QComboBox combo(&dialog);
  combo.setEditable(true);
  return combo.sizeHint().height();
}

// Writes one tab-separated line per name: window, name, x, y, width, height, in pixels. A combo
// box right after a label gets two lines with the same place.
void PrintTemplate(std::ostream& out, const char* window, const DialogTemplate& t) {
  const DialogBaseUnits units = DialogFontBaseUnits(t.fontPointSize);
  const ControlTemplate* previous = nullptr;
  for (const ControlTemplate& c : t.controls) {
    const int h = c.kind == ControlKind::ComboBox ? ComboHeight(t.fontPointSize)
                                                  : units.ToPixelsY(c.cy);
    auto print = [&](const std::string& name) {
      out << window << '\t' << name << '\t' << units.ToPixelsX(c.x) << '\t' << units.ToPixelsY(c.y) << '\t'
          << units.ToPixelsX(c.cx) << '\t' << h << '\n';
    };
    print(c.text.empty() ? KindName(c.kind) : c.text);
    // A list is also known by its label: "Camera: list", "Filter: list".
    if (c.kind == ControlKind::ComboBox && previous && previous->kind == ControlKind::Label)
      print(previous->text + " list");
    // Updated for every control, so only a label directly before the list in template order lends
    // its name.
    previous = &c;
  }
}

}  // namespace

int PictureTopBelowTheControls() {
  const DialogTemplate& t = MainDialogTemplate();
  const DialogBaseUnits units = DialogFontBaseUnits(t.fontPointSize);
  // Starting values that the first control replaces; the template needs at least one control that
  // isn't a picture frame.
  int top = 1 << 30, bottom = 0;
  for (const ControlTemplate& c : t.controls) {
    if (c.kind == ControlKind::PictureFrame) continue;
    const int h = c.kind == ControlKind::ComboBox ? ComboHeight(t.fontPointSize) : units.ToPixelsY(c.cy);
    top = std::min(top, units.ToPixelsY(c.y));
    bottom = std::max(bottom, units.ToPixelsY(c.y) + h);
  }
  // Repeats the top margin below the lowest control: controls spanning 10 to 200 give 210.
  return bottom + top;
}

void PrintControlPlaces(std::ostream& out) {
  PrintTemplate(out, "main", MainDialogTemplate());
  PrintTemplate(out, "camera", CameraDialogTemplate());
}

// Returns an empty string on a match, otherwise the reason. The box is in screenshot pixels.
std::string CheckMessageBoxShown(const std::string& screenshot, cv::Rect box,
                                 const std::string& title, const std::string& text) {
  // The box as the program makes it: a child of an 8-point dialog, the text,
  // an OK button. Laid out as if shown, but never put on the screen.
  QWidget dialog;
  QFont font = dialog.font();
  font.setPointSize(8);
  dialog.setFont(font);
  QMessageBox replica(&dialog);
  replica.setAttribute(Qt::WA_DontShowOnScreen);
  replica.setWindowTitle(QString::fromStdString(title));
  replica.setText(QString::fromStdString(text));
  replica.setStandardButtons(QMessageBox::Ok);
  replica.show();
  QApplication::processEvents();
  // Sizes must agree first, since the label's offset in the replica is used to find the text in
  // the screenshot.
  if (replica.size() != QSize(box.width, box.height))
    return "the box is " + std::to_string(box.width) + "x" + std::to_string(box.height) +
           ", a box with that text is " + std::to_string(replica.width()) + "x" +
           std::to_string(replica.height());
  auto* label = replica.findChild<QLabel*>("qt_msgbox_label");
  if (!label) return "no text label in the replica box";
  const QPoint at = label->mapTo(&replica, QPoint(0, 0));
  const QImage drawn = label->grab().toImage().convertToFormat(QImage::Format_RGB888);
  replica.hide();

  const cv::Mat shot = cv::imread(screenshot, cv::IMREAD_COLOR);
  const cv::Rect area(box.x + at.x(), box.y + at.y(), drawn.width(), drawn.height());
  // The intersection equals the area only when it lies wholly inside, which keeps the pixel reads
  // below in bounds. An unreadable file gives an empty image and ends here too.
  if (shot.empty() || (area & cv::Rect(0, 0, shot.cols, shot.rows)) != area)
    return "the box's text lies outside the screenshot";
  // The box's background shades by a few levels near its edge; another
  // text differs by far more.
  auto far = [](int a, int b) { return std::abs(a - b) > 16; };
  int differing = 0;
  for (int y = 0; y < area.height; ++y) {
    const uchar* want = drawn.constScanLine(y);
    for (int x = 0; x < area.width; ++x) {
      const cv::Vec3b got = shot.at<cv::Vec3b>(area.y + y, area.x + x);
      // OpenCV stores blue first and the Qt image red first, hence the crossed indices. A
      // difference of 16 passes, 17 counts, once per pixel.
      if (far(got[2], want[3 * x]) || far(got[1], want[3 * x + 1]) || far(got[0], want[3 * x + 2]))
        ++differing;
    }
  }
  if (differing != 0)
    return std::to_string(differing) + " pixels of the box's text differ from the expected text";
  return "";
}

}  // namespace e2e
