#include <QApplication>
#include <QFontMetrics>

#include "platform/dialog_template.h"

// Average width of the Latin letters (rounded as the dialog manager does)
// and the line height of the dialog font.
DialogBaseUnits DialogFontBaseUnits(int pointSize) {
  QFont font = QApplication::font();
  font.setPointSize(pointSize);
  QFontMetrics metrics(font);
  const QString letters = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz";
  DialogBaseUnits units;
  units.x = (metrics.horizontalAdvance(letters) / 26 + 1) / 2;
  units.y = metrics.height();
  if (units.x <= 0) units.x = 6;
  if (units.y <= 0) units.y = 13;
  return units;
}
