#include "platform/cursor.h"

#include <QApplication>
#include <QCursor>

namespace {
std::function<void(CursorShape)>& Observer() {
  static std::function<void(CursorShape)> observer;
  return observer;
}
CursorShape g_current = CursorShape::Arrow;
}  // namespace

HCURSOR SetCursor(HCURSOR cursor) {
  HCURSOR previous = g_current;
  g_current = cursor;
  if (cursor == CursorShape::Wait) {
    if (QApplication::overrideCursor()) {
      QApplication::changeOverrideCursor(Qt::WaitCursor);
    } else {
      QApplication::setOverrideCursor(Qt::WaitCursor);
    }
    // The handler blocks until the work is done: let the window system
    // see the new cursor first, without handling any user input.
    QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
  } else {
    while (QApplication::overrideCursor()) QApplication::restoreOverrideCursor();
  }
  if (Observer()) Observer()(cursor);
  return previous;
}

void SetCursorObserver(std::function<void(CursorShape)> observer) { Observer() = std::move(observer); }
