#include "tests/support/modal.h"

#include <QElapsedTimer>
#include <QFile>

namespace testing_support {

void RunInDialog(CDialogEx& dialog, const std::function<void()>& body) {
  QTimer::singleShot(0, [&dialog, body] {
    body();
    dialog.EndDialog(IDCANCEL);
  });
  dialog.DoModal();
}

void ChooseFileInNextDialog(const std::string& path) {
  AnswerNextModal<QFileDialog>([path](QFileDialog* dialog) {
    if (path.empty()) {
      dialog->reject();
      return;
    }
    dialog->selectFile(QFile::decodeName(path.c_str()));
    dialog->accept();
  });
}

void AcceptNextMessageBox(std::string* text, std::string* caption) {
  AnswerNextModal<QMessageBox>([text, caption](QMessageBox* box) {
    if (text) *text = box->text().toStdString();
    if (caption) *caption = box->windowTitle().toStdString();
    box->button(QMessageBox::Ok)->click();
  });
}

void Pump(int ms) {
  QElapsedTimer clock;
  clock.start();
  while (clock.elapsed() < ms) QApplication::processEvents(QEventLoop::AllEvents, 5);
}

}  // namespace testing_support
