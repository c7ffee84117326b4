#include "tests/support/modal.h"

#include <QElapsedTimer>
#include <QFile>
#include <QCursor>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPushButton>

namespace testing_support {

void WhenModal(CDialogEx& dialog, const std::function<void()>& action) {
  auto* poll = new QTimer;
  auto* clock = new QElapsedTimer;
  clock->start();
  poll->setInterval(5);
  QObject::connect(poll, &QTimer::timeout, [poll, clock, &dialog, action] {
    // A dialog's loop runs modally; the program's own window runs its loop
    // with nothing modal over it.
    QWidget* const modalOnTop = QApplication::activeModalWidget();
    const bool modal = dialog.InLoop() && (modalOnTop == dialog.m_hWnd ||
                                           (!modalOnTop && dialog.Template().appWindow));
    if (!modal && clock->elapsed() < kModalWaitMs) return;
    poll->stop();
    poll->deleteLater();
    delete clock;
    if (modal) {
      action();
    } else {
      ADD_FAILURE() << "the dialog under test never ran its loop";
      if (dialog.m_hWnd) dialog.EndDialog(IDCANCEL);
    }
  });
  poll->start();
}

void RunInDialog(CDialogEx& dialog, const std::function<void()>& body) {
  WhenModal(dialog, [&dialog, body] {
    body();
    dialog.EndDialog(IDCANCEL);
  });
  // Blocks until the body has run and ended the dialog, hence the poll is set up first.
  dialog.DoModal();
}

void ChooseFileInNextDialog(const std::string& path) {
  AnswerNextModal<QFileDialog>([path](QFileDialog* dialog) {
    if (path.empty()) {
      dialog->reject();
      return;
    }
    SelectFileIn(dialog, path);
    // Called through QDialog because QFileDialog makes accept() protected; being virtual, it still
    // runs the override.
    static_cast<QDialog*>(dialog)->accept();  // the file dialog's own accept
  });
}

void SelectFileIn(QFileDialog* dialog, const std::string& path) {
  const QString name = QFile::decodeName(path.c_str());
  dialog->selectFile(name);
  // selectFile leaves the name field alone once it has the focus, which it
  // gets at some moment after the dialog shows: type the name in as well.
  if (auto* edit = dialog->findChild<QLineEdit*>("fileNameEdit")) edit->setText(name);
}

namespace {

// A box with an OK button gets OK; a question it was not meant for is
// cancelled, and the test fails rather than goes on with a guess.
void PressOk(QMessageBox* box) {
  if (QAbstractButton* ok = box->button(QMessageBox::Ok)) {
    ok->click();
    return;
  }
  ADD_FAILURE() << "an unexpected question: " << box->text().toStdString();
  box->reject();
}

}  // namespace

void AcceptNextMessageBox(std::string* text, std::string* caption) {
  AnswerNextModal<QMessageBox>([text, caption](QMessageBox* box) {
    if (text) *text = box->text().toStdString();
    if (caption) *caption = box->windowTitle().toStdString();
    PressOk(box);
  });
}

void AnswerNextQuestion(QMessageBox::StandardButton answer, std::string* text) {
  AnswerNextModal<QMessageBox>([answer, text](QMessageBox* box) {
    if (text) *text = box->text().toStdString();
    if (QAbstractButton* button = box->button(answer)) {
      button->click();
    } else {
      ADD_FAILURE() << "not a question about unsaved changes: " << box->text().toStdString();
      box->close();
    }
  });
}

MessageBoxRecorder::MessageBoxRecorder(std::function<void(QMessageBox*)> onQuestion) {
  m_timer.setInterval(5);
  QObject::connect(&m_timer, &QTimer::timeout, [this, onQuestion] {
    if (auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget())) {
      // A Discard button marks the question about unsaved changes. The handler must close the box,
      // or the next tick calls it again.
      if (onQuestion && box->button(QMessageBox::Discard)) {
        onQuestion(box);
        return;
      }
      texts.push_back(box->text().toStdString());
      PressOk(box);
    }
  });
  m_timer.start();
}

MessageBoxRecorder::~MessageBoxRecorder() { m_timer.stop(); }

void SendMouse(QWidget* widget, QEvent::Type type, QPoint pos, Qt::MouseButton button) {
  // A left press reports that button as held; its release reports none held, though the event
  // still names the left button.
  Qt::MouseButtons buttons = type == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::MouseButtons(button);
  // The pointer itself moves too, so moves that Qt makes up later agree.
  QCursor::setPos(widget->mapToGlobal(pos));
  QMouseEvent event(type, pos, widget->mapToGlobal(pos), button, buttons, Qt::NoModifier);
  QApplication::sendEvent(widget, &event);
}

void Pump(int ms) {
  QElapsedTimer clock;
  clock.start();
  while (clock.elapsed() < ms) QApplication::processEvents(QEventLoop::AllEvents, 5);
}

bool WaitUntil(const std::function<bool()>& condition, int timeoutMs) {
  QElapsedTimer clock;
  clock.start();
  // Tested before the clock, so a condition that already holds succeeds even with a timeout of 0.
  while (!condition()) {
    if (clock.elapsed() > timeoutMs) return false;
    QApplication::processEvents(QEventLoop::AllEvents, 5);
  }
  return true;
}

QSize SmallestSize(QWidget* window) {
  // A size with either side at 0 counts as empty. On a timeout the failure is recorded and the
  // size is returned all the same.
  EXPECT_TRUE(WaitUntil([window] { return !window->minimumSize().isEmpty(); }))
      << "the window got no minimum size";
  return window->minimumSize();
}

}  // namespace testing_support
