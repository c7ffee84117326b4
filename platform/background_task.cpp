#include "platform/background_task.h"

#include <QApplication>
#include <QPointer>
#include <QWidget>
#include <QThreadPool>

#include "platform/dialog.h"

namespace {

// One thread, a child of the application: its end waits for the job under
// way, whose result then goes nowhere.
QThreadPool& Pool() {
  static QPointer<QThreadPool> pool;
  if (!pool) {
    pool = new QThreadPool(qApp);
    pool->setMaxThreadCount(1);
  }
  return *pool;
}

}  // namespace

void RunInBackgroundJob(CDialogEx& window, const char* action, std::function<std::function<void()>()> job) {
  QThreadPool* pool = &Pool();
  // The dialog object may outlive its window; the window is what must be there.
  QPointer<QWidget> alive(window.m_hWnd);
  CDialogEx* dialog = &window;
  pool->start(QRunnable::create([pool, alive, dialog, action, job = std::move(job)] {
    std::function<void()> then = job();
    QMetaObject::invokeMethod(
        pool,
        [alive, dialog, action, then = std::move(then)] {
          if (alive && dialog->m_hWnd == alive) dialog->CallHandler(action, then);
        },
        Qt::QueuedConnection);
  }));
}
