#include "platform/image_view.h"

#include <QEvent>
#include <QGraphicsView>
#include <QPointer>
#include <QVBoxLayout>
#include <QWidget>
#include <map>
#include <opencv2/highgui.hpp>
#include <opencv2/highgui/highgui_c.h>

#include "platform/dialog.h"

namespace {

// Keeps the view exactly the size of its control, whatever OpenCV resizes
// it to, and swallows the zoom and menu gestures that would stop it from
// showing the image at 1:1.
class ViewKeeper : public QObject {
 public:
  using QObject::QObject;
  bool eventFilter(QObject* watched, QEvent* event) override {
    switch (event->type()) {
      case QEvent::Wheel:
      case QEvent::ContextMenu:
        return true;
      case QEvent::Resize:
      case QEvent::Move: {
        // The view fills the control, and its drawing area fills the view.
        auto* widget = qobject_cast<QWidget*>(watched);
        if (!m_fixing && widget && widget->parentWidget() &&
            widget->geometry() != widget->parentWidget()->rect()) {
          m_fixing = true;
          widget->setGeometry(widget->parentWidget()->rect());
          m_fixing = false;
        }
        break;
      }
      default:
        break;
    }
    return false;
  }

 private:
  bool m_fixing = false;
};

struct Embedded {
  QPointer<QWidget> frame;
  QPointer<QGraphicsView> view;
  QPointer<QObject> keeper;
};

std::map<std::string, Embedded>& Views() {
  static std::map<std::string, Embedded> views;
  return views;
}

struct StrokeTarget {
  CDialogEx* dialog = nullptr;
  const char* action = nullptr;
  ImageView::StrokeHandler handler;
};

// Keyed by window name; map nodes stay put, so OpenCV may keep their address.
std::map<std::string, StrokeTarget>& StrokeTargets() {
  static std::map<std::string, StrokeTarget> targets;
  return targets;
}

void OnViewMouse(int event, int x, int y, int, void* data) {
  auto* target = static_cast<StrokeTarget*>(data);
  if (!target || !target->handler) return;
  StrokeEvent stroke;
  switch (event) {
    case cv::EVENT_LBUTTONDOWN: stroke = StrokeEvent::Press; break;
    case cv::EVENT_MOUSEMOVE: stroke = StrokeEvent::Move; break;
    case cv::EVENT_LBUTTONUP: stroke = StrokeEvent::Release; break;
    default: return;
  }
  const ImageView::StrokeHandler handler = target->handler;  // the handler may replace itself
  target->dialog->CallHandler(target->action, [&] { handler(stroke, x, y); });
}

}  // namespace

void ImageView::Create(int width, int height) {
  cv::namedWindow(m_name, cv::WINDOW_AUTOSIZE);
  Resize(width, height);
}

void ImageView::Resize(int width, int height) { cv::resizeWindow(m_name, width, height); }

void ImageView::Show(const cv::Mat& image) { cv::imshow(m_name, image); }

void ImageView::SetStrokeHandler(CDialogEx& dialog, const char* action, StrokeHandler handler) {
  StrokeTarget& target = StrokeTargets()[m_name];
  target = StrokeTarget{&dialog, action, std::move(handler)};
  cv::setMouseCallback(m_name, &OnViewMouse, &target);
}

void ImageView::ClearStrokeHandler() {
  cv::setMouseCallback(m_name, nullptr, nullptr);
  StrokeTargets().erase(m_name);
}

void ImageView::Embed(CWnd& control) {
  auto* frame = static_cast<QWidget*>(cvGetWindowHandle(m_name.c_str()));
  if (!frame || !control.m_hWnd) return;
  Embedded& e = Views()[m_name];
  e.frame = frame;
  if (!e.view) e.view = frame->findChild<QGraphicsView*>();
  if (!e.view) return;

  // OpenCV keeps the image's aspect by resizing the view itself; here the
  // control already has the image's size, and the view must fill it.
  cv::setWindowProperty(m_name, cv::WND_PROP_ASPECT_RATIO, cv::WINDOW_FREERATIO);
  frame->setAttribute(Qt::WA_DontShowOnScreen, true);
  frame->hide();

  QWidget* host = control.m_hWnd;
  auto* layout = host->layout();
  if (!layout) {
    layout = new QVBoxLayout(host);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
  }
  layout->addWidget(e.view);
  e.view->setFrameShape(QFrame::NoFrame);
  e.view->setFocusPolicy(Qt::NoFocus);
  e.view->setMinimumSize(0, 0);
  e.view->setMaximumSize(QWIDGETSIZE_MAX, QWIDGETSIZE_MAX);
  if (!e.keeper) {
    e.keeper = new ViewKeeper(e.view);
    e.view->installEventFilter(e.keeper);
    e.view->viewport()->installEventFilter(e.keeper);
  }
  e.view->setGeometry(host->rect());
  e.view->viewport()->setGeometry(e.view->rect());
  e.view->show();
}

void ImageView::Release() {
  auto it = Views().find(m_name);
  if (it == Views().end() || !it->second.view || !it->second.frame) return;
  QGraphicsView* view = it->second.view;
  if (view->parentWidget() && view->parentWidget()->layout()) {
    view->parentWidget()->layout()->removeWidget(view);
  }
  view->setParent(it->second.frame);
  if (auto* layout = it->second.frame->layout()) layout->addWidget(view);
}

HWND ImageView::Widget() const {
  auto it = Views().find(m_name);
  if (it == Views().end() || !it->second.view) return nullptr;
  return it->second.view->viewport();
}
