/*
 * Starts a worker thread for the given work and runs a nested event loop on the calling thread
 * until the worker posts its end. Two atomic flags join the sides: one carries the request to stop
 * to the worker, the other tells the caller that the work is over. An application-wide event
 * filter holds input during that time, and a delayed timer adds the progress bar. The worker is
 * joined before the locals it refers to go away.
 */
#include "platform/background_work.h"

#include <QApplication>
#include <QEvent>
#include <QEventLoop>
#include <QFrame>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QPointer>
#include <QProgressBar>
#include <QPushButton>
#include <QTimer>
#include <QWidget>
#include <algorithm>
#include <atomic>
#include <exception>
#include <thread>

#include "platform/cursor.h"

namespace {

constexpr int kShowBarAfterMs = 500;

std::function<void(const std::string&)>& Observer() {
  static std::function<void(const std::string&)> observer;
  return observer;
}

bool IsInput(QEvent::Type type) {
  switch (type) {
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonRelease:
    case QEvent::MouseButtonDblClick:
    case QEvent::MouseMove:
    case QEvent::Wheel:
    case QEvent::KeyPress:
    case QEvent::KeyRelease:
    case QEvent::ShortcutOverride:
    case QEvent::Shortcut:
    case QEvent::ContextMenu:
    case QEvent::TouchBegin:
    case QEvent::TouchUpdate:
    case QEvent::TouchEnd:
    case QEvent::DragEnter:
    case QEvent::DragMove:
    case QEvent::Drop:
    case QEvent::InputMethod:
      return true;
    default:
      return false;
  }
}

// Holds the user's input while the work runs: only the bar's "Cancel" takes
// any; Escape anywhere cancels; closing the window is put off until the end.
class InputHold : public QObject {
 public:
  // Installed on the application, so input for its other windows is held as well.
  InputHold(QWidget* window, std::atomic<bool>& cancelled) : m_window(window), m_cancelled(cancelled) {
    qApp->installEventFilter(this);
  }
  ~InputHold() override { qApp->removeEventFilter(this); }

  void LetThrough(QWidget* button) { m_button = button; }
  bool CloseWanted() const { return m_closeWanted; }

 protected:
  bool eventFilter(QObject* target, QEvent* event) override {
    // Only this window's close is noted and put off; another window's close passes, since IsInput
    // does not count Close as input.
    if (event->type() == QEvent::Close && target == m_window) {
      m_closeWanted = true;
      event->ignore();
      return true;
    }
    if (!IsInput(event->type())) return false;
    // Tested before the target is looked at, so Escape cancels even while there is no bar yet.
    if (event->type() == QEvent::KeyPress && static_cast<QKeyEvent*>(event)->key() == Qt::Key_Escape) {
      m_cancelled = true;
      return true;
    }
    if (m_button && target->isWidgetType() &&
        (target == m_button || m_button->isAncestorOf(static_cast<QWidget*>(target))))
      return false;
    return true;
  }

 private:
  QWidget* m_window;
  std::atomic<bool>& m_cancelled;
  QPointer<QWidget> m_button;
  bool m_closeWanted = false;
};

// The bar at the foot of the window: what is happening, and "Cancel".
QFrame* MakeBar(QWidget* window, const std::string& what, std::atomic<bool>& cancelled) {
  auto* bar = new QFrame(window);
  bar->setFrameShape(QFrame::StyledPanel);
  bar->setAutoFillBackground(true);
  auto* layout = new QHBoxLayout(bar);
  auto* label = new QLabel(QString::fromStdString(what), bar);
  auto* progress = new QProgressBar(bar);
  progress->setRange(0, 0);  // no fraction to show: it moves while work goes on
  progress->setAccessibleName(QString::fromStdString(what));
  auto* cancel = new QPushButton("Cancel", bar);
  QObject::connect(cancel, &QPushButton::clicked, [&cancelled, cancel] {
    cancelled = true;
    cancel->setEnabled(false);
  });
  layout->addWidget(label);
  layout->addWidget(progress, 1);
  layout->addWidget(cancel);
  bar->adjustSize();
  // At least 480 wide, yet 10 pixels clear of each side: a bar of 300 in a window of 800 becomes
  // 480 at x = 160, in a window of 400 it becomes 380 at x = 10.
  const int width = std::min(window->width() - 20, std::max(bar->width(), 480));
  bar->setGeometry((window->width() - width) / 2, window->height() - bar->height() - 10, width, bar->height());
  return bar;
}

}  // namespace

void SetProgressObserver(std::function<void(const std::string&)> observer) { Observer() = std::move(observer); }

void RunWithProgress(CWnd& window, const std::string& what, const std::function<void(const CancelCheck&)>& work) {
  std::atomic<bool> cancelled{false};
  std::atomic<bool> finished{false};
  std::exception_ptr failure;
  QWidget* widget = window.m_hWnd;
  QEventLoop loop;
  const HCURSOR cursorBefore = SetCursor(LoadCursor(nullptr, IDC_WAIT));
  InputHold hold(widget, cancelled);

  std::thread worker([&] {
    try {
      work([&cancelled] { return cancelled.load(); });
    } catch (...) {
      // An exception leaving the thread's function would end the program. The caller reads this
      // one only after join(), so it needs no lock.
      failure = std::current_exception();
    }
    finished = true;
    // Queued, so a quit posted just before exec() starts is still delivered inside the loop; a
    // direct quit at that moment would be lost.
    QMetaObject::invokeMethod(&loop, [&loop] { loop.quit(); }, Qt::QueuedConnection);
  });

  QFrame* bar = nullptr;
  // With the loop as its context, the callback cannot run after this function has returned and the
  // locals it captures are gone.
  QTimer::singleShot(kShowBarAfterMs, &loop, [&] {
    if (finished || !widget) return;
    bar = MakeBar(widget, what, cancelled);
    hold.LetThrough(bar->findChild<QPushButton*>());
    bar->show();
    bar->raise();
    if (Observer()) Observer()(what);
  });
  // The loop also ends when the program is ended (every loop is); the work
  // is then told to stop and waited for, so it leaves nothing half written.
  if (!finished) loop.exec();
  if (!finished) cancelled = true;
  worker.join();
  // The button's handler refers to `cancelled`, so the bar must go before that flag does.
  delete bar;
  SetCursor(cursorBefore);
  // Left to the caller's event loop, by which time the hold is gone and no longer stops the close.
  // Queued ahead of the rethrow, so failed work does not lose it.
  if (hold.CloseWanted() && widget) QTimer::singleShot(0, widget, [widget] { widget->close(); });
  if (failure) std::rethrow_exception(failure);
}
