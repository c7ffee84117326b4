// Undo and redo from the keyboard for every kind of change, and the
// history's bounds and lifetime.
#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

#include <opencv2/imgcodecs.hpp>

#include "app/resource.h"
#include "platform/image_view.h"
#include "tests/app/main_window_fixture.h"

using testing_support::ChooseFileInNextDialog;
using testing_support::SendMouse;

namespace {

class UndoTest : public MainWindowTest {
 public:  // the table of actions drives it
  QComboBox* Combo() { return qobject_cast<QComboBox*>(dlg.GetDlgItem(IDC_FILTER)->m_hWnd); }
  void Choose(int index) {
    Combo()->setCurrentIndex(index);
    dlg.OnFilterSelChange();
  }
  void Click(int id) { qobject_cast<QPushButton*>(dlg.GetDlgItem(id)->m_hWnd)->click(); }
  COrlenaDlg& Dlg() { return dlg; }
  void Stroke(QPoint from, QPoint to) {
    QWidget* view = dlg.View().Widget();
    SendMouse(view, QEvent::MouseButtonPress, from, Qt::LeftButton);
    SendMouse(view, QEvent::MouseMove, to, Qt::LeftButton);
    SendMouse(view, QEvent::MouseButtonRelease, to, Qt::LeftButton);
  }
  // A real key press, sent to the control with the focus (`keysTo` when set).
  void Keys(Qt::Key key, Qt::KeyboardModifiers modifiers) {
    QWidget* target = keysTo ? keysTo : QApplication::focusWidget() ? QApplication::focusWidget() : dlg.m_hWnd;
    QTest::keyClick(target, key, modifiers);
  }
  QWidget* keysTo = nullptr;
  void Undo() { Keys(Qt::Key_Z, Qt::ControlModifier); }
  void Redo() { Keys(Qt::Key_Z, Qt::ControlModifier | Qt::ShiftModifier); }
  void RedoY() { Keys(Qt::Key_Y, Qt::ControlModifier); }
};

struct Action {
  const char* name;
  const char* photo;  // from the test data; a pattern when null
  std::function<void(UndoTest&)> setUp;  // what comes before, not a step
  std::function<void(UndoTest&)> act;
  bool focusList;  // the keys go to the list's text field
};

const Action kActions[] = {
    {"FaceOrlena", nullptr, nullptr, [](UndoTest& t) { t.Click(IDOK); }, false},
    {"Filter", nullptr, nullptr, [](UndoTest& t) { t.Choose(3); }, true},
    {"FilterNone", nullptr, [](UndoTest& t) { t.Choose(5); }, [](UndoTest& t) { t.Choose(0); }, false},
    {"OilPaint", nullptr, nullptr, [](UndoTest& t) { t.Click(IDC_OIL_PAINT); }, false},
    {"MosaicStroke", nullptr, [](UndoTest& t) { t.Click(IDC_MOSAIC); },
     [](UndoTest& t) { t.Stroke(QPoint(30, 30), QPoint(120, 60)); }, false},
    {"RotateRight", nullptr, nullptr, [](UndoTest& t) { t.Keys(Qt::Key_R, Qt::ControlModifier); }, true},
    {"Flip", nullptr, nullptr, [](UndoTest& t) { t.Click(IDC_FLIP); }, false},
    {"Crop", nullptr, nullptr,
     [](UndoTest& t) {
       t.Click(IDC_CROP);
       t.Dlg().Crop().SetRect(cv::Rect(20, 10, 150, 100));
       QTest::keyClick(t.Dlg().Crop().Overlay(), Qt::Key_Return);
     },
     false},
    {"FaceSwap", "astronaut.png", nullptr,
     [](UndoTest& t) {
       ChooseFileInNextDialog(std::string(ORLENA_TEST_DATA) + "/mona.png");
       t.Click(IDC_FACE_SWAP);
     },
     false},
};

void PrintTo(const Action& a, std::ostream* os) { *os << a.name; }

class EveryStep : public UndoTest, public ::testing::WithParamInterface<Action> {};

}  // namespace

// Each kind of change is one step: undone, the state is as before it, byte
// for byte; redone (both keys), as after it. The list shows the item that
// made the picture on screen.
TEST_P(EveryStep, IsUndoneAndRedoneByTheKeys) {
  const Action& a = GetParam();
  const std::string path =
      a.photo ? std::string(ORLENA_TEST_DATA) + "/" + a.photo : WritePhoto("photo.png", Pattern(240, 160));
  Run([&] {
    OpenThroughDialog(path);
    if (a.setUp) a.setUp(*this);
    const ImageState before = dlg.State();
    const int listBefore = Combo()->currentIndex();
    const std::size_t stepsBefore = dlg.History().UndoSteps();
    a.act(*this);
    const ImageState after = dlg.State();
    const int listAfter = Combo()->currentIndex();
    ASSERT_NE(after, before) << "the action changed nothing";
    EXPECT_EQ(dlg.History().UndoSteps(), stepsBefore + 1);

    if (a.focusList) {
      // The field's own text undo must not take the keys.
      Combo()->lineEdit()->setFocus();
      keysTo = Combo()->lineEdit();
    }
    Undo();
    EXPECT_TRUE(dlg.State() == before);
    EXPECT_EQ(Combo()->currentIndex(), listBefore);
    Redo();
    EXPECT_TRUE(dlg.State() == after);
    EXPECT_EQ(Combo()->currentIndex(), listAfter);
    Undo();
    RedoY();
    EXPECT_TRUE(dlg.State() == after);

    // A stroke after an undo paints on the restored picture.
    if (std::string(a.name) == "MosaicStroke") {
      Undo();
      EXPECT_TRUE(dlg.State().MosaicActive());
      Stroke(QPoint(200, 120), QPoint(210, 130));
      EXPECT_NE(dlg.State(), before);
      Undo();
      EXPECT_TRUE(dlg.State() == before);
    }
  });
}

INSTANTIATE_TEST_SUITE_P(, EveryStep, ::testing::ValuesIn(kActions),
                         [](const ::testing::TestParamInfo<Action>& info) { return std::string(info.param.name); });

TEST_F(UndoTest, ANewChangeAfterUndoDropsTheRedoSteps) {
  const std::string path = WritePhoto("photo.png", Pattern(200, 120));
  Run([&] {
    OpenThroughDialog(path);
    Choose(1);
    Choose(2);
    Undo();
    EXPECT_TRUE(dlg.History().CanRedo());
    Click(IDOK);
    EXPECT_FALSE(dlg.History().CanRedo());
    const ImageState now = dlg.State();
    Redo();  // nothing to redo: nothing changes
    EXPECT_TRUE(dlg.State() == now);
    Undo();
    Undo();
    Undo();  // past the first step: nothing more
    EXPECT_EQ(dlg.State().FilterIndex(), 0);
    EXPECT_EQ(dlg.History().UndoSteps(), 0u);
  });
}

TEST_F(UndoTest, SaveKeepsTheHistoryAndOpenEndsIt) {
  const std::string path = WritePhoto("photo.png", Pattern(200, 120));
  const std::string other = WritePhoto("other.png", Pattern(90, 70));
  Run([&] {
    OpenThroughDialog(path);
    const ImageState opened = dlg.State();
    Choose(4);
    dlg.OnSave();
    Undo();  // the picture goes back; the file stays as saved
    EXPECT_TRUE(dlg.State() == opened);
    EXPECT_EQ(dlg.State().Path(), path);
    // The picture is not what was saved any more: opening another asks first.
    std::string question;
    testing_support::AnswerNextQuestion(QMessageBox::Discard, &question);
    OpenThroughDialog(other);
    EXPECT_EQ(question, "Do you want to save the changes to \"photo.png\"? Otherwise they are lost.");
    EXPECT_FALSE(dlg.History().CanUndo());
    EXPECT_FALSE(dlg.History().CanRedo());
    Undo();
    EXPECT_EQ(dlg.State().Path(), other);
  });
  EXPECT_EQ(cv::imread(path).channels(), 3);
  EXPECT_GT(cv::norm(cv::imread(path), Pattern(200, 120), cv::NORM_INF), 0) << "the filtered photo was saved";
}

// The oldest steps go once 50 are kept; the last change can always be undone.
TEST(EditHistoryBounds, DropTheOldestStepsFirst) {
  // Each change paints the photo one colour, as an effect would.
  const auto paint = [](EditHistory& history, ImageState& state, const cv::Mat& pixels) {
    ImageState next = state;
    next.ReplaceWorking(pixels);
    next.MarkEdited();
    history.Record(state, next);
    state = std::move(next);
  };
  EditHistory history;
  ImageState state = ImageState::Opened(cv::Mat(4, 4, CV_8UC3, cv::Scalar(0, 0, 0)), "p");
  for (int i = 1; i <= 60; ++i) paint(history, state, cv::Mat(4, 4, CV_8UC3, cv::Scalar(i, 0, 0)));
  EXPECT_EQ(history.UndoSteps(), EditHistory::kMaxSteps);
  for (int i = 59; i >= 10; --i) {
    state = history.Undo(state);
    EXPECT_EQ(state.Working().at<cv::Vec3b>(0, 0)[0], i);
  }
  EXPECT_FALSE(history.CanUndo());

  // Large pictures that only undo needs ("None" chosen after each): the
  // byte bound keeps as many as fit, and at least one.
  EditHistory large;
  const cv::Size big(8000, 6000);  // 144 MB a step
  ImageState photo = ImageState::Opened(cv::Mat(big, CV_8UC3, cv::Scalar(0, 0, 0)), "big");
  for (int i = 1; i <= 6; ++i) {
    paint(large, photo, cv::Mat(big, CV_8UC3, cv::Scalar(i, 0, 0)));
    ImageState none = photo;
    none.ApplyFilter(0, nullptr, cv::Mat());
    none.MarkEdited();
    large.Record(photo, none);
    photo = std::move(none);
  }
  EXPECT_LE(large.Bytes(), EditHistory::kMaxBytes);
  ASSERT_GE(large.UndoSteps(), 2u);
  photo = large.Undo(photo);
  EXPECT_EQ(photo.Working().at<cv::Vec3b>(0, 0)[0], 6);
}
