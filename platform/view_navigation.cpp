// Moving about a zoomed picture in an ImageView with the mouse and keys.
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPointer>
#include <QWheelEvent>
#include <QWidget>

#include "platform/dialog.h"
#include "platform/image_view.h"

namespace {

// A wheel's notch, in Qt's eighths of a degree, and how far it moves the
// view; an arrow key moves it as far.
constexpr int kNotch = 120;
constexpr int kNotchPixels = 60;
constexpr const char* kFilterName = "view navigation";

class NavigationFilter : public QObject {
 public:
  // The viewport's filter takes the mouse and the wheel, the area's the keys.
  enum class Takes { kMouse, kKeys };
  NavigationFilter(QObject* parent, Takes takes, std::string view, CDialogEx* dialog, const char* action,
                   ImageView::Navigation navigation)
      : QObject(parent), m_takes(takes), m_view(std::move(view)), m_dialog(dialog), m_action(action),
        m_navigation(std::move(navigation)) {
    setObjectName(QLatin1String(kFilterName));
  }

  bool eventFilter(QObject* watched, QEvent* event) override {
    if (m_takes == Takes::kKeys) return event->type() == QEvent::KeyPress && Key(static_cast<QKeyEvent*>(event));
    switch (event->type()) {
      case QEvent::Wheel: return Wheel(static_cast<QWheelEvent*>(event));
      case QEvent::MouseButtonPress:
      case QEvent::MouseMove:
      case QEvent::MouseButtonRelease: return Drag(watched, static_cast<QMouseEvent*>(event));
      default: return false;
    }
  }

 private:
  void Pan(int dx, int dy) {
    if (dx == 0 && dy == 0) return;
    const auto pan = m_navigation.pan;  // the handler may replace the filter
    m_dialog->CallHandler(m_action, [&] { pan(dx, dy); });
  }

  bool Wheel(QWheelEvent* wheel) {
    const QPoint delta = wheel->angleDelta();
    if (wheel->modifiers() & Qt::ControlModifier) {
      m_zoomDelta += delta.y() != 0 ? delta.y() : delta.x();
      const int steps = m_zoomDelta / kNotch;
      m_zoomDelta -= steps * kNotch;
      if (steps != 0) {
        const auto zoom = m_navigation.zoom;
        const QPoint at = wheel->position().toPoint();
        m_dialog->CallHandler(m_action, [&] { zoom(steps, at.x(), at.y()); });
      }
      return true;
    }
    // Shift turns the wheel's way across, as scrolled views do.
    const bool across = (wheel->modifiers() & Qt::ShiftModifier) || delta.y() == 0;
    const int amount = -(delta.y() != 0 ? delta.y() : delta.x()) * kNotchPixels / kNotch;
    if (across) {
      Pan(amount, 0);
    } else {
      Pan(-delta.x() * kNotchPixels / kNotch, amount);
    }
    return true;
  }

  // The left button drags the picture, unless the brush paints with it.
  bool Drag(QObject* watched, QMouseEvent* mouse) {
    auto* widget = qobject_cast<QWidget*>(watched);
    if (!widget) return false;
    switch (mouse->type()) {
      case QEvent::MouseButtonPress:
        if (mouse->button() != Qt::LeftButton || ImageView(m_view).HasStrokeHandler()) return false;
        m_dragging = true;
        m_last = mouse->globalPos();
        widget->setCursor(Qt::ClosedHandCursor);
        return true;
      case QEvent::MouseMove: {
        if (!m_dragging) return false;
        const QPoint moved = mouse->globalPos() - m_last;
        m_last = mouse->globalPos();
        // The picture follows the pointer: the view goes the other way.
        Pan(-moved.x(), -moved.y());
        return true;
      }
      default:
        if (!m_dragging || mouse->button() != Qt::LeftButton) return false;
        m_dragging = false;
        widget->unsetCursor();
        return true;
    }
  }

  bool Key(QKeyEvent* key) {
    if (key->modifiers() & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier)) return false;
    switch (key->key()) {
      case Qt::Key_Left: Pan(-kNotchPixels, 0); return true;
      case Qt::Key_Right: Pan(kNotchPixels, 0); return true;
      case Qt::Key_Up: Pan(0, -kNotchPixels); return true;
      case Qt::Key_Down: Pan(0, kNotchPixels); return true;
      default: return false;
    }
  }

  Takes m_takes;
  std::string m_view;
  CDialogEx* m_dialog;
  const char* m_action;
  ImageView::Navigation m_navigation;
  int m_zoomDelta = 0;
  bool m_dragging = false;
  QPoint m_last;
};

void RemoveFilter(QWidget* widget) {
  if (!widget) return;
  for (QObject* child : widget->children())
    if (child->objectName() == QLatin1String(kFilterName)) delete child;  // which uninstalls it
}

}  // namespace

void ImageView::SetNavigation(CDialogEx& dialog, const char* action, Navigation navigation) {
  ClearNavigation();
  QWidget* viewport = Widget();
  QWidget* area = Area();
  if (!viewport || !area) return;
  // The viewport has the mouse and the wheel, the area the keyboard focus.
  using Takes = NavigationFilter::Takes;
  viewport->installEventFilter(new NavigationFilter(viewport, Takes::kMouse, m_name, &dialog, action, navigation));
  area->installEventFilter(new NavigationFilter(area, Takes::kKeys, m_name, &dialog, action, std::move(navigation)));
}

void ImageView::ClearNavigation() {
  RemoveFilter(Widget());
  RemoveFilter(Area());
}
