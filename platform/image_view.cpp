#include "platform/image_view.h"

#include <QEvent>
#include <QGraphicsView>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QStackedLayout>
#include <QWidget>
#include <map>
#include <opencv2/highgui.hpp>
#include <opencv2/highgui/highgui_c.h>

#include "imageio/checkerboard.h"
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
  QPointer<QWidget> host;  // the control the view is embedded in
  QPointer<QLabel> hint;   // shown until the first picture
};

// QWidget::destroy is protected; this reaches it without a subclass of the
// frame's own class.
struct NativeWindowOwner : QWidget {
  using QWidget::destroy;
};

// OpenCV shows its frame on every imshow while the frame is hidden, and a
// frame with a window of its own is a top-level window to the desktop and
// to the accessibility bus (with its focus), even where it is never drawn.
// So the frame's window is dropped, and the frame is left neither hidden
// (OpenCV would show it again) nor visible: the state of a widget that is
// not shown only because nothing shows it. It remains a widget that OpenCV
// finds by name, and nothing else.
void KeepFrameOffTheDesktop(QWidget* frame) {
  frame->setAttribute(Qt::WA_DontShowOnScreen, true);
  if (frame->windowHandle()) {
    void (QWidget::*dropNativeWindow)(bool, bool) = &NativeWindowOwner::destroy;
    (frame->*dropNativeWindow)(true, true);  // which hides the frame
  }
  frame->setAttribute(Qt::WA_WState_Visible, false);
  frame->setAttribute(Qt::WA_WState_Hidden, false);
  frame->setAttribute(Qt::WA_WState_ExplicitShowHide, true);  // show() then changes nothing
}

// The area takes the keyboard only while strokes go somewhere. Losing that
// while it has the focus hands the focus to the window's default button,
// so that Enter goes on doing what it does when the window opens (another
// control, "Open" say, would turn the next Enter into a file dialog); to
// the next control, as Tab would, where there is none.
void SetTakesFocus(QWidget* host, bool takesFocus) {
  if (!host) return;
  host->setFocusPolicy(takesFocus ? Qt::StrongFocus : Qt::NoFocus);
  if (takesFocus || !host->hasFocus()) return;
  for (QPushButton* button : host->window()->findChildren<QPushButton*>()) {
    if (button->isDefault() && button->isVisible() && button->isEnabled()) {
      button->setFocus(Qt::OtherFocusReason);
      return;
    }
  }
  for (QWidget* next = host->nextInFocusChain(); next && next != host; next = next->nextInFocusChain()) {
    if ((next->focusPolicy() & Qt::TabFocus) && next->isVisible() && next->isEnabled() &&
        next->window() == host->window()) {
      next->setFocus(Qt::TabFocusReason);
      return;
    }
  }
  host->clearFocus();
}

// Views whose area takes the focus because they can be moved about.
std::map<std::string, bool>& Pannable() {
  static std::map<std::string, bool> pannable;
  return pannable;
}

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
  // The plain frame: without the tool bar, status bar and context menu
  // that OpenCV otherwise adds to it.
  cv::namedWindow(m_name, cv::WINDOW_AUTOSIZE | cv::WINDOW_GUI_NORMAL);
  Resize(width, height);
}

void ImageView::Resize(int width, int height) {
  cv::resizeWindow(m_name, width, height);
  // OpenCV shows the frame "normal" to resize it, which gives it a window
  // again.
  auto it = Views().find(m_name);
  if (it != Views().end() && it->second.frame) KeepFrameOffTheDesktop(it->second.frame);
}

void ImageView::Show(const cv::Mat& image) { Show(image, cv::Mat()); }

void ImageView::Show(const cv::Mat& image, const cv::Mat& alpha) {
  m_shown = imageio::OverCheckerboard(image, alpha);
  m_onScreen = m_toScreen.Converted(m_shown);
  cv::imshow(m_name, m_onScreen);
  auto it = Views().find(m_name);
  if (it != Views().end() && it->second.hint) delete it->second.hint;
}

void ImageView::SetColourProfile(const std::vector<uchar>& profile) {
  m_toScreen = imageio::SrgbForScreen(profile);
}

void ImageView::ShowHint(const std::string& text) {
  auto it = Views().find(m_name);
  if (it == Views().end() || !it->second.host) return;
  Embedded& e = it->second;
  auto* layout = qobject_cast<QStackedLayout*>(e.host->layout());
  if (!layout) return;
  if (!e.hint) {
    e.hint = new QLabel(e.host);
    e.hint->setAlignment(Qt::AlignCenter);
    // The window's background and text colours, inside the area's frame.
    e.hint->setAutoFillBackground(true);
    e.hint->setBackgroundRole(QPalette::Window);
    e.hint->setForegroundRole(QPalette::WindowText);
    e.hint->setFrameShape(QFrame::Box);
    layout->addWidget(e.hint);
  }
  e.hint->setText(QString::fromStdString(text));
  layout->setCurrentWidget(e.hint);
}

namespace {

bool TakesFocus(const std::string& name) { return StrokeTargets().count(name) > 0 || Pannable()[name]; }

void UpdateFocus(const std::string& name) {
  if (auto it = Views().find(name); it != Views().end()) SetTakesFocus(it->second.host, TakesFocus(name));
}

}  // namespace

void ImageView::SetStrokeHandler(CDialogEx& dialog, const char* action, StrokeHandler handler) {
  StrokeTarget& target = StrokeTargets()[m_name];
  target = StrokeTarget{&dialog, action, std::move(handler)};
  cv::setMouseCallback(m_name, &OnViewMouse, &target);
  UpdateFocus(m_name);
}

void ImageView::ClearStrokeHandler() {
  cv::setMouseCallback(m_name, nullptr, nullptr);
  StrokeTargets().erase(m_name);
  UpdateFocus(m_name);
}

bool ImageView::HasStrokeHandler() const { return StrokeTargets().count(m_name) > 0; }

void ImageView::SetPannable(bool pannable) {
  if (Pannable()[m_name] == pannable) return;
  Pannable()[m_name] = pannable;
  UpdateFocus(m_name);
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
  KeepFrameOffTheDesktop(frame);

  QWidget* host = control.m_hWnd;
  e.host = host;
  delete e.hint;  // a hint belongs to one embedding
  // The view and a hint above it both fill the control.
  auto* layout = qobject_cast<QStackedLayout*>(host->layout());
  if (!layout) {
    layout = new QStackedLayout(host);
    layout->setStackingMode(QStackedLayout::StackAll);
    layout->setContentsMargins(0, 0, 0, 0);
  }
  layout->addWidget(e.view);
  SetTakesFocus(host, TakesFocus(m_name));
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
  delete it->second.hint;
  it->second.host = nullptr;
  if (view->parentWidget() && view->parentWidget()->layout()) {
    view->parentWidget()->layout()->removeWidget(view);
  }
  view->setParent(it->second.frame);
  if (auto* layout = it->second.frame->layout()) layout->addWidget(view);
}

HWND ImageView::Area() const {
  auto it = Views().find(m_name);
  return it == Views().end() ? nullptr : it->second.host.data();
}

HWND ImageView::Widget() const {
  auto it = Views().find(m_name);
  if (it == Views().end() || !it->second.view) return nullptr;
  return it->second.view->viewport();
}
