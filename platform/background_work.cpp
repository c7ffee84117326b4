#include "platform/background_work.h"

#include <QAbstractButton>
#include <QAbstractSlider>
#include <QApplication>
#include <QComboBox>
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
#include <condition_variable>
#include <deque>
#include <exception>
#include <mutex>
#include <thread>
#include <vector>

#include "platform/cursor.h"

namespace {

constexpr int kShowBarAfterMs = 500;

std::function<void(const std::string&)>& Observer() {
  static std::function<void(const std::string&)> observer;
  return observer;
}

std::mutex gateMutex;
std::function<void()>& Gate() {
  static std::function<void()> gate;
  return gate;
}

// The program's one worker: jobs run there one after another, so what a
// thread keeps between jobs (the face detector, a filter's buffers) is
// built once, not for every job.
class Worker {
 public:
  Worker() : m_thread([this] { Loop(); }) {}
  ~Worker() {
    {
      std::lock_guard<std::mutex> lock(m_mutex);
      m_stopping = true;
    }
    m_wake.notify_one();
    m_thread.join();
  }

  void Post(std::function<void()> job) {
    {
      std::lock_guard<std::mutex> lock(m_mutex);
      m_jobs.push_back(std::move(job));
    }
    m_wake.notify_one();
  }

 private:
  void Loop() {
    for (;;) {
      std::function<void()> job;
      {
        std::unique_lock<std::mutex> lock(m_mutex);
        m_wake.wait(lock, [this] { return m_stopping || !m_jobs.empty(); });
        if (m_jobs.empty()) return;
        job = std::move(m_jobs.front());
        m_jobs.pop_front();
      }
      job();
    }
  }

  std::mutex m_mutex;
  std::condition_variable m_wake;
  std::deque<std::function<void()>> m_jobs;
  bool m_stopping = false;
  std::thread m_thread;  // last: it starts once the rest is ready
};

Worker& TheWorker() {
  static Worker worker;
  return worker;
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

// Holds the user's input to the window while the work runs: only the bar's
// "Cancel" takes any; Escape in the window cancels where that is offered;
// closing the window is put off until the end. Other windows (a message
// box that opened meanwhile) are left alone.
class InputHold : public QObject {
 public:
  InputHold(QWidget* window, std::atomic<bool>* cancelled) : m_window(window), m_cancelled(cancelled) {
    qApp->installEventFilter(this);
  }
  ~InputHold() override { qApp->removeEventFilter(this); }

  void LetThrough(QWidget* button) { m_button = button; }
  bool CloseWanted() const { return m_closeWanted; }

 protected:
  bool eventFilter(QObject* target, QEvent* event) override {
    if (event->type() == QEvent::Close && target == m_window) {
      m_closeWanted = true;
      event->ignore();
      return true;
    }
    if (!IsInput(event->type()) || !InWindow(target)) return false;
    if (event->type() == QEvent::KeyPress && static_cast<QKeyEvent*>(event)->key() == Qt::Key_Escape) {
      if (m_cancelled) *m_cancelled = true;
      return true;
    }
    if (m_button && (target == m_button || m_button->isAncestorOf(static_cast<QWidget*>(target)))) return false;
    return true;
  }

 private:
  // A widget of the window itself, not of another window it owns.
  bool InWindow(QObject* target) const {
    if (!m_window || !target->isWidgetType()) return false;
    return static_cast<QWidget*>(target)->window() == m_window;
  }

  QPointer<QWidget> m_window;
  std::atomic<bool>* m_cancelled;  // null where cancelling is not offered
  QPointer<QWidget> m_button;
  bool m_closeWanted = false;
};

// The window's controls, shown disabled while the work runs, and the
// keyboard focus where it was: disabling the focused control would
// otherwise send the focus on to another.
class ControlsDisabled {
 public:
  explicit ControlsDisabled(QWidget* window) : m_focus(QApplication::focusWidget()) {
    if (!window) return;
    for (QWidget* w : window->findChildren<QWidget*>()) {
      const bool control = qobject_cast<QAbstractButton*>(w) || qobject_cast<QComboBox*>(w) ||
                           qobject_cast<QAbstractSlider*>(w);
      if (!control || !w->isEnabled() || w->window() != window) continue;
      w->setEnabled(false);
      m_disabled.push_back(w);
    }
  }
  ~ControlsDisabled() {
    for (const QPointer<QWidget>& w : m_disabled)
      if (w) w->setEnabled(true);
    if (m_focus && m_focus->isEnabled() && m_focus->isVisible()) m_focus->setFocus(Qt::OtherFocusReason);
  }

 private:
  QPointer<QWidget> m_focus;
  std::vector<QPointer<QWidget>> m_disabled;
};

// The bar at the foot of the window: what is happening, and "Cancel" when
// the work can be cancelled.
QFrame* MakeBar(QWidget* window, const std::string& what, std::atomic<bool>* cancelled) {
  auto* bar = new QFrame(window);
  bar->setFrameShape(QFrame::StyledPanel);
  bar->setAutoFillBackground(true);
  auto* layout = new QHBoxLayout(bar);
  auto* label = new QLabel(QString::fromStdString(what), bar);
  auto* progress = new QProgressBar(bar);
  progress->setRange(0, 0);  // no fraction to show: it moves while work goes on
  progress->setAccessibleName(QString::fromStdString(what));
  layout->addWidget(label);
  layout->addWidget(progress, 1);
  if (cancelled) {
    auto* cancel = new QPushButton("Cancel", bar);
    // The bar must not take the focus from the control it was on.
    cancel->setFocusPolicy(Qt::NoFocus);
    QObject::connect(cancel, &QPushButton::clicked, [cancelled, cancel] {
      *cancelled = true;
      cancel->setEnabled(false);
    });
    layout->addWidget(cancel);
  }
  bar->adjustSize();
  const int width = std::min(window->width() - 20, std::max(bar->width(), 480));
  bar->setGeometry((window->width() - width) / 2, window->height() - bar->height() - 10, width, bar->height());
  return bar;
}

// What the job and the window's thread share: the job's end and the
// user's cancel. Kept alive by both, so neither outlives it.
struct JobShared {
  std::atomic<bool> cancelled{false};
  std::mutex mutex;
  std::condition_variable done;
  bool finished = false;
  std::exception_ptr failure;
};

}  // namespace

void SetProgressObserver(std::function<void(const std::string&)> observer) { Observer() = std::move(observer); }

void SetWorkGate(std::function<void()> gate) {
  std::lock_guard<std::mutex> lock(gateMutex);
  Gate() = std::move(gate);
}

bool RunJobWithProgress(CWnd& window, const std::string& what, Cancel cancel,
                        const std::function<void(const CancelCheck&)>& job) {
  auto shared = std::make_shared<JobShared>();
  std::atomic<bool>* offered = cancel == Cancel::kOffered ? &shared->cancelled : nullptr;
  QPointer<QWidget> widget = window.m_hWnd;
  QEventLoop loop;
  QPointer<QEventLoop> loopAlive = &loop;
  const HCURSOR cursorBefore = SetCursor(LoadCursor(nullptr, IDC_WAIT));
  ControlsDisabled disabled(widget);
  InputHold hold(widget, offered);

  TheWorker().Post([shared, &job, loopAlive] {
    try {
      std::function<void()> gate;
      {
        std::lock_guard<std::mutex> lock(gateMutex);
        gate = Gate();
      }
      if (gate) gate();
      job([shared] { return shared->cancelled.load(); });
    } catch (...) {
      shared->failure = std::current_exception();
    }
    {
      std::lock_guard<std::mutex> lock(shared->mutex);
      shared->finished = true;
    }
    shared->done.notify_all();
    // The loop may have ended already (the program was ended); QPointer
    // is read on the window's thread only, where the call lands.
    QMetaObject::invokeMethod(qApp, [loopAlive] {
      if (loopAlive) loopAlive->quit();
    }, Qt::QueuedConnection);
  });
  const auto isFinished = [&shared] {
    std::lock_guard<std::mutex> lock(shared->mutex);
    return shared->finished;
  };

  QFrame* bar = nullptr;
  QTimer::singleShot(kShowBarAfterMs, &loop, [&] {
    if (isFinished() || !widget) return;
    bar = MakeBar(widget, what, offered);
    hold.LetThrough(bar->findChild<QPushButton*>());
    bar->show();
    bar->raise();
    if (Observer()) Observer()(what);
  });
  // The loop also ends when the program is ended (every loop is); the job
  // is then told to stop and waited for, so it leaves nothing half written.
  if (!isFinished()) loop.exec();
  bool ended = false;
  {
    std::unique_lock<std::mutex> lock(shared->mutex);
    if (!shared->finished) {
      ended = true;
      shared->cancelled = true;
      shared->done.wait(lock, [&shared] { return shared->finished; });
    }
  }
  delete bar;
  SetCursor(cursorBefore);
  if (hold.CloseWanted() && widget) QTimer::singleShot(0, widget, [widget] { if (widget) widget->close(); });
  if (shared->failure) std::rethrow_exception(shared->failure);
  return ended || shared->cancelled.load();
}
