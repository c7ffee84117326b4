// Unsaved changes are not thrown away without a question: ending the
// program or replacing the photo first asks to save, discard or cancel,
// through real keys, clicks and drops.
#include <QMessageBox>
#include <QMimeData>
#include <QPushButton>
#include <QTest>
#include <QUrl>
#include <opencv2/videoio.hpp>

#include "app/resource.h"
#include "tests/app/main_window_fixture.h"

namespace {

enum class Action { Escape, ExitButton, CloseBox, Open, Drop, CameraPicture };
enum class Answer { NoQuestion, Save, Discard, Cancel, EscapeKey, CloseButton };

struct QuestionCase {
  const char* name;
  Action action;
  bool unsaved;
  Answer answer;
  bool goesOn;  // the program ended, or the other photo is open
  bool saved;   // the edit reached the file
};

const QuestionCase kCases[] = {
    {"EscapeWithNothingUnsaved", Action::Escape, false, Answer::NoQuestion, true, false},
    {"EscapeThenCancel", Action::Escape, true, Answer::Cancel, false, false},
    {"EscapeThenEscapeAgain", Action::Escape, true, Answer::EscapeKey, false, false},
    {"EscapeThenSave", Action::Escape, true, Answer::Save, true, true},
    {"ExitWithNothingUnsaved", Action::ExitButton, false, Answer::NoQuestion, true, false},
    {"ExitThenDiscard", Action::ExitButton, true, Answer::Discard, true, false},
    {"CloseBoxThenTheQuestionsCloseButton", Action::CloseBox, true, Answer::CloseButton, false, false},
    {"CloseBoxThenSave", Action::CloseBox, true, Answer::Save, true, true},
    {"OpenWithNothingUnsaved", Action::Open, false, Answer::NoQuestion, true, false},
    {"OpenThenCancel", Action::Open, true, Answer::Cancel, false, false},
    {"OpenThenDiscard", Action::Open, true, Answer::Discard, true, false},
    {"OpenThenSave", Action::Open, true, Answer::Save, true, true},
    {"DropThenCancel", Action::Drop, true, Answer::Cancel, false, false},
    {"DropThenDiscard", Action::Drop, true, Answer::Discard, true, false},
    {"CameraPictureThenCancel", Action::CameraPicture, true, Answer::Cancel, false, false},
    {"CameraPictureThenSave", Action::CameraPicture, true, Answer::Save, true, true},
};

void PrintTo(const QuestionCase& c, std::ostream* os) { *os << c.name; }

class UnsavedChanges : public MainWindowTest, public ::testing::WithParamInterface<QuestionCase> {
 protected:
  void Act(Action action, const std::string& other) {
    switch (action) {
      case Action::Escape: QTest::keyClick(dlg.m_hWnd, Qt::Key_Escape); break;
      case Action::ExitButton: qobject_cast<QPushButton*>(dlg.GetDlgItem(IDCANCEL)->m_hWnd)->click(); break;
      case Action::CloseBox: dlg.m_hWnd->close(); break;
      case Action::Open:
        testing_support::ChooseFileInNextDialog(other);
        QTest::keyClick(dlg.m_hWnd, Qt::Key_O, Qt::ControlModifier);
        break;
      case Action::Drop: {
        QMimeData files;
        files.setUrls({QUrl::fromLocalFile(QString::fromStdString(other))});
        DragAndDrop(dlg.m_hWnd, &files);
        break;
      }
      case Action::CameraPicture:
        // The test video stands in for the camera; "Take a Picture" once it shows.
        dlg.m_cameraDlg.SetCameraOpener(
            [](cv::VideoCapture& c, const CameraChoice&) { c.open(std::string(ORLENA_TEST_DATA) + "/tree.avi", cv::CAP_FFMPEG); });
        testing_support::WhenModal(dlg.m_cameraDlg, [&] {
          testing_support::WaitUntil([&] { return !dlg.m_cameraDlg.m_matFrame.empty(); }, 5000);
          qobject_cast<QPushButton*>(dlg.m_cameraDlg.GetDlgItem(IDOK)->m_hWnd)->click();
        });
        qobject_cast<QPushButton*>(dlg.GetDlgItem(IDC_CAMERA)->m_hWnd)->click();
        break;
    }
  }
};

void Answer(QMessageBox* box, Answer answer) {
  switch (answer) {
    case Answer::Save: box->button(QMessageBox::Save)->click(); break;
    case Answer::Discard: box->button(QMessageBox::Discard)->click(); break;
    case Answer::Cancel: box->button(QMessageBox::Cancel)->click(); break;
    case Answer::EscapeKey: QTest::keyClick(box, Qt::Key_Escape); break;
    case Answer::CloseButton: box->close(); break;
    case Answer::NoQuestion: box->close(); break;
  }
}

// Runs `body` in the window's modal loop; true when the window ended through
// it. Otherwise it is ended afterwards, as a test ends it, asking nothing.
bool EndsThrough(COrlenaDlg& dlg, const std::function<void()>& body) {
  bool ended = false;
  testing_support::WhenModal(dlg, [&] {
    body();
    ended = !dlg.m_hWnd->isVisible();
    if (!ended) dlg.EndDialog(IDCANCEL);
  });
  dlg.DoModal();
  return ended;
}

}  // namespace

TEST_P(UnsavedChanges, AreSavedDiscardedOrKeptAsTheUserAnswers) {
  const QuestionCase& c = GetParam();
  const std::string photo = WritePhoto("beach.png", Pattern(300, 200));
  const std::string other = WritePhoto("other.png", Pattern(90, 60));
  const std::string original = ReadBytes(photo);
  std::vector<std::string> questions, titles;
  testing_support::ModalAnswerer<QMessageBox> answerer([&](QMessageBox* box) {
    questions.push_back(box->text().toStdString());
    titles.push_back(box->windowTitle().toStdString());
    Answer(box, c.answer);
  });
  const bool ended = EndsThrough(dlg, [&] {
    dlg.OpenPhoto(photo);
    if (c.unsaved) QTest::keyClick(dlg.m_hWnd, Qt::Key_Return);  // "Face Orlena"
    Act(c.action, other);
  });

  const bool ending = c.action == Action::Escape || c.action == Action::ExitButton || c.action == Action::CloseBox;
  EXPECT_EQ(ending && ended, ending && c.goesOn);
  if (!ending) {
    const std::string replacedBy = c.action == Action::CameraPicture ? "" : other;
    EXPECT_EQ(dlg.State().Path(), c.goesOn ? replacedBy : photo);
  }
  if (c.answer == Answer::NoQuestion) {
    EXPECT_TRUE(questions.empty()) << questions.front();
  } else {
    ASSERT_EQ(questions.size(), 1u);
    EXPECT_EQ(questions[0], "Do you want to save the changes to \"beach.png\"? Otherwise they are lost.");
    EXPECT_EQ(titles[0], "test_app");  // the program's name, as every message of it
  }
  EXPECT_EQ(ReadBytes(photo) != original, c.saved);
}

INSTANTIATE_TEST_SUITE_P(, UnsavedChanges, ::testing::ValuesIn(kCases),
                         [](const auto& info) { return std::string(info.param.name); });

// Undo back to what was saved, or an edit that leads back to the same
// picture, leaves nothing unsaved.
TEST_F(MainWindowTest, UndoingBackToTheSavedPictureLeavesNothingToAsk) {
  const std::string photo = WritePhoto("beach.png", Pattern(300, 200));
  std::vector<std::string> questions;
  testing_support::ModalAnswerer<QMessageBox> answerer([&](QMessageBox* box) {
    questions.push_back(box->text().toStdString());
    box->button(QMessageBox::Cancel)->click();
  });
  const bool ended = EndsThrough(dlg, [&] {
    dlg.OpenPhoto(photo);
    dlg.m_comboFilter.SetCurSel(7);  // "Relief"
    dlg.OnFilterSelChange();
    dlg.OnSave();
    QTest::keyClick(dlg.m_hWnd, Qt::Key_Return);  // unsaved again
    QTest::keyClick(dlg.m_hWnd, Qt::Key_Z, Qt::ControlModifier);
    dlg.OpenPhoto(photo);  // asks nothing: the undo left the saved picture
    dlg.m_comboFilter.SetCurSel(2);  // "Sketch", then "None": the opened picture again
    dlg.OnFilterSelChange();
    dlg.m_comboFilter.SetCurSel(0);
    dlg.OnFilterSelChange();
    QTest::keyClick(dlg.m_hWnd, Qt::Key_Escape);
  });
  EXPECT_TRUE(questions.empty()) << questions.front();
  EXPECT_TRUE(ended);
}

// A camera picture is on no disk until it is saved; "Save" in the question
// goes through its save dialog, and cancelling that keeps the window open.
TEST_F(MainWindowTest, ACameraPictureIsAskedForAndACancelledSaveGoesNowhere) {
  std::vector<std::string> questions;
  testing_support::ModalAnswerer<QMessageBox> answerer([&](QMessageBox* box) {
    questions.push_back(box->text().toStdString());
    box->button(QMessageBox::Save)->click();
  });
  const bool ended = EndsThrough(dlg, [&] {
    dlg.SetState(ImageState::FromCamera(Pattern(64, 48), cv::Size(640, 480)));
    testing_support::ChooseFileInNextDialog("");  // the save dialog, cancelled
    QTest::keyClick(dlg.m_hWnd, Qt::Key_Escape);
  });
  EXPECT_EQ(questions, std::vector<std::string>{"Do you want to save the camera picture? Otherwise it is lost."});
  EXPECT_FALSE(ended);
}
