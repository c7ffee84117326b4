#pragma once
// Driving real modal dialogs from a test: the dialog under test runs its
// own modal loop, and the test answers whatever modal window it opens.
#include <QApplication>
#include <QFileDialog>
#include <QMessageBox>
#include <QTimer>
#include <functional>
#include <string>

#include "platform/dialog.h"

namespace testing_support {

// Runs `body` inside the dialog's modal loop, then ends the dialog.
void RunInDialog(CDialogEx& dialog, const std::function<void()>& body);

// The next time a modal widget of type W becomes active, hands it to
// `answer` (once).
template <class W>
void AnswerNextModal(std::function<void(W*)> answer) {
  auto* timer = new QTimer;
  timer->setInterval(5);
  QObject::connect(timer, &QTimer::timeout, [timer, answer] {
    if (auto* w = qobject_cast<W*>(QApplication::activeModalWidget())) {
      timer->stop();
      timer->deleteLater();
      answer(w);
    }
  });
  timer->start();
}

// Chooses `path` in the next file dialog (or cancels it when empty).
void ChooseFileInNextDialog(const std::string& path);

// Records the text of the next message box into `text` and presses OK.
void AcceptNextMessageBox(std::string* text, std::string* caption = nullptr);

// Lets queued events run for `ms` milliseconds.
void Pump(int ms);

}  // namespace testing_support
