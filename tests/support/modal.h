#pragma once
// Driving real modal dialogs from a test: the dialog under test runs its
// own loop, and the test answers whatever modal window it opens.
#include <QApplication>
#include <QElapsedTimer>
#include <QFileDialog>
#include <QMessageBox>
#include <QTimer>
#include <functional>
#include <gtest/gtest.h>
#include <string>
#include <vector>

#include "platform/dialog.h"

namespace testing_support {

// Runs `action` once the dialog's own loop runs (not while it initialises)
// and nothing modal stands over it.
void WhenModal(CDialogEx& dialog, const std::function<void()>& action);

// Runs `body` inside the dialog's loop, then ends the dialog.
void RunInDialog(CDialogEx& dialog, const std::function<void()>& body);

// How long a test waits for a modal window it expects.
constexpr int kModalWaitMs = 60000;

// The next time a modal widget of type W becomes active, hands it to
// `answer` (once). Gives up, failing the test, when none comes in time.
template <class W>
void AnswerNextModal(std::function<void(W*)> answer) {
  auto* timer = new QTimer;
  auto* clock = new QElapsedTimer;
  clock->start();
  timer->setInterval(5);
  QObject::connect(timer, &QTimer::timeout, [timer, clock, answer] {
    auto* w = qobject_cast<W*>(QApplication::activeModalWidget());
    if (!w && clock->elapsed() < kModalWaitMs) return;
    timer->stop();
    timer->deleteLater();
    delete clock;
    if (w) {
      answer(w);
    } else {
      ADD_FAILURE() << "the modal window a test waited for did not appear";
    }
  });
  timer->start();
}

// While it lives, answers every modal widget of type W.
template <class W>
class ModalAnswerer {
 public:
  explicit ModalAnswerer(std::function<void(W*)> answer) {
    m_timer.setInterval(5);
    QObject::connect(&m_timer, &QTimer::timeout, [answer] {
      if (auto* w = qobject_cast<W*>(QApplication::activeModalWidget())) answer(w);
    });
    m_timer.start();
  }

 private:
  QTimer m_timer;
};

// Chooses `path` in the next file dialog (or cancels it when empty).
void ChooseFileInNextDialog(const std::string& path);

// Puts `path` (the file system's bytes) into an open file dialog, as the
// user would pick it; accept() then takes it.
void SelectFileIn(QFileDialog* dialog, const std::string& path);

// Records the text of the next message box into `text` and presses OK.
void AcceptNextMessageBox(std::string* text, std::string* caption = nullptr);

// Answers the next question about unsaved changes with `answer` (Save,
// Discard or Cancel) and records its text into `text`.
void AnswerNextQuestion(QMessageBox::StandardButton answer, std::string* text = nullptr);

// While it lives, answers every message box with OK and keeps its text. A
// question about unsaved changes goes to `onQuestion` when given (and is not
// kept); otherwise it fails the test.
class MessageBoxRecorder {
 public:
  explicit MessageBoxRecorder(std::function<void(QMessageBox*)> onQuestion = {});
  ~MessageBoxRecorder();
  std::vector<std::string> texts;

 private:
  QTimer m_timer;
};

// A real mouse event for `widget` at `pos` (widget coordinates), delivered
// the way the window system delivers one, through the application's filters.
void SendMouse(QWidget* widget, QEvent::Type type, QPoint pos,
               Qt::MouseButton button = Qt::NoButton);

// Lets queued events run for `ms` milliseconds.
void Pump(int ms);

// Lets events run until `condition` holds; false when `timeoutMs` passed first.
bool WaitUntil(const std::function<bool()>& condition, int timeoutMs = 10000);

// The smallest size a resizable dialog's window can be given. The window
// gets it once the window system has shown it; until then this waits.
QSize SmallestSize(QWidget* window);

}  // namespace testing_support
