// Every file of the bad-input table handed to "Open" and to the face swap
// through the real file dialog: no crash, a message that names the file and
// the reason, a window that still works, and no file changed.
#include <unistd.h>

#include <algorithm>

#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QPushButton>
#include <QSlider>
#include <opencv2/imgcodecs.hpp>

#include "app/resource.h"
#include "face/face_swap.h"
#include "platform/image_view.h"
#include "tests/app/main_window_fixture.h"
#include "tests/support/photo_fixtures.h"
#include "tests/support/unprivileged.h"

using testing_support::AnswerNextModal;
using testing_support::FixturePath;
using testing_support::FolderContents;
using testing_support::MessageBoxRecorder;
using testing_support::PhotoFixture;
using testing_support::SendMouse;

namespace {

class BadInput : public MainWindowTest, public ::testing::WithParamInterface<PhotoFixture> {
 protected:
  void SetUp() override {
    ranUnprivileged = GetParam().needsNonRoot && testing_support::RanAsUnprivilegedUser();
    if (ranUnprivileged) return;
    path = FixturePath(GetParam(), tmp.path().toStdString());
    GetParam().make(path);
  }

  // What the scratch folder must hold afterwards: what it held, less a
  // file that went away by itself.
  void ExpectFolderUnchanged() {
    if (GetParam().absolute) return;
    auto expected = folderBefore;
    if (GetParam().removedAfterChoosing) {
      expected.erase(std::remove_if(expected.begin(), expected.end(),
                                    [&](const auto& entry) { return entry.first == path; }),
                     expected.end());
    }
    EXPECT_TRUE(FolderContents(tmp.path().toStdString()) == expected) << "a file was changed or left behind";
  }

  // Chooses the fixture in the next file dialog, removing it right after
  // when the row says so. A folder is not chosen: the dialog goes into it,
  // and the user cancels.
  void ChooseFixture() {
    const std::string chosen = path;
    const bool remove = GetParam().removedAfterChoosing;
    AnswerNextModal<QFileDialog>([chosen, remove](QFileDialog* d) {
      testing_support::SelectFileIn(d, chosen);
      static_cast<QDialog*>(d)->accept();
      if (d->isVisible()) {
        EXPECT_EQ(d->directory().absolutePath(), QFile::decodeName(chosen.c_str()));
        d->reject();
      }
      if (remove) ::unlink(chosen.c_str());
    });
  }

  // The message for a refused file; none for a folder, which the dialog
  // itself does not give out.
  void ExpectRefusal(const std::vector<std::string>& texts) {
    if (GetParam().isFolder) {
      EXPECT_TRUE(texts.empty());
      return;
    }
    ExpectReportNamesTheFileAndReason(texts);
  }

  void ExpectReportNamesTheFileAndReason(const std::vector<std::string>& texts) {
    ASSERT_EQ(texts.size(), 1u);
    EXPECT_NE(texts[0].find(testing_support::PrintablePrefix(testing_support::BaseName(path))), std::string::npos)
        << texts[0];
    EXPECT_NE(texts[0].find(GetParam().reason), std::string::npos) << texts[0];
  }

  void Click(int id) { qobject_cast<QPushButton*>(dlg.GetDlgItem(id)->m_hWnd)->click(); }

  // Every effect of the window on the photo that is open, each followed by
  // smoothing and a mosaic stroke on its result (one channel after Sketch
  // and Comic Strip).
  void RunEveryEffect() {
    const cv::Size fitted = dlg.State().Working().size();
    auto* list = qobject_cast<QComboBox*>(dlg.GetDlgItem(IDC_FILTER)->m_hWnd);
    QWidget* view = dlg.View().Widget();
    for (int i = 1; i < list->count(); ++i) {
      SCOPED_TRACE(list->itemText(i).toStdString());
      list->setCurrentIndex(i);
      dlg.OnFilterSelChange();
      Click(IDOK);
      Click(IDC_MOSAIC);
      SendMouse(view, QEvent::MouseButtonPress, QPoint(0, 0), Qt::LeftButton);
      SendMouse(view, QEvent::MouseMove, QPoint(fitted.width, fitted.height), Qt::LeftButton);
      SendMouse(view, QEvent::MouseButtonRelease, QPoint(fitted.width, fitted.height), Qt::LeftButton);
      EXPECT_EQ(dlg.State().Working().size(), fitted);
    }
    auto* brush = qobject_cast<QSlider*>(dlg.GetDlgItem(IDC_BRUSH_SIZE)->m_hWnd);
    for (int size = 1; size <= 8; ++size) {
      brush->setValue(size);
      Click(IDC_OIL_PAINT);
      EXPECT_EQ(dlg.State().Working().size(), fitted) << "brush " << size;
    }
  }

  bool ranUnprivileged = false;  // the test ran in a child without root's powers
  std::string path;
  std::vector<std::pair<std::string, std::string>> folderBefore;
};

// Opening the good photo again after the effects: their result may go.
void DiscardChanges(QMessageBox* question) { question->button(QMessageBox::Discard)->click(); }

double Diff(const cv::Mat& a, const cv::Mat& b) {
  return a.size() == b.size() && a.type() == b.type() ? cv::norm(a, b, cv::NORM_INF) : 1e9;
}

}  // namespace

TEST_P(BadInput, Open) {
  if (ranUnprivileged) return;
  const PhotoFixture& fixture = GetParam();
  const std::string good = WritePhoto("good.png", Pattern(120, 90));
  folderBefore = FolderContents(tmp.path().toStdString());
  MessageBoxRecorder boxes(DiscardChanges);
  Run([&] {
    OpenThroughDialog(good);
    const cv::Mat shown = dlg.State().Working().clone();
    ChooseFixture();
    dlg.OnOpen();
    if (fixture.opens) {
      // Said once, on opening; the effects after it say nothing more.
      const std::vector<std::string> said = fixture.openNote.empty()
                                                ? std::vector<std::string>{}
                                                : std::vector<std::string>{"\"" + path + "\"" + fixture.openNote};
      EXPECT_EQ(boxes.texts, said);
      EXPECT_EQ(dlg.State().Path(), path);
      EXPECT_EQ(dlg.State().Working().type(), CV_8UC3);
      EXPECT_EQ(cv::Size(dlg.State().SaveSize().width, dlg.State().SaveSize().height), fixture.size);
      RunEveryEffect();
      EXPECT_EQ(boxes.texts, said);
    } else {
      ExpectRefusal(boxes.texts);
      EXPECT_EQ(dlg.State().Path(), good);
      EXPECT_EQ(Diff(dlg.State().Working(), shown), 0);
    }
    // Still usable: a good photo opens.
    OpenThroughDialog(good);
    EXPECT_EQ(dlg.State().Path(), good);
    EXPECT_EQ(dlg.State().Working().size(), cv::Size(120, 90));
  });
  ExpectFolderUnchanged();
}

TEST_P(BadInput, FaceSwapDonor) {
  if (ranUnprivileged) return;
  const PhotoFixture& fixture = GetParam();
  const std::string target = WritePhoto("target.png", cv::imread(ORLENA_TEST_DATA "/astronaut.png"));
  folderBefore = FolderContents(tmp.path().toStdString());
  MessageBoxRecorder boxes(DiscardChanges);
  Run([&] {
    OpenThroughDialog(target);
    const cv::Mat before = dlg.State().Working().clone();
    ChooseFixture();
    dlg.OnFaceSwap();
    if (fixture.opens && fixture.hasFace) {
      EXPECT_TRUE(boxes.texts.empty()) << boxes.texts.front();
      EXPECT_EQ(dlg.State().Working().size(), before.size());
      EXPECT_GT(Diff(dlg.State().Working(), before), 0) << "the face was not swapped";
    } else if (fixture.opens) {
      EXPECT_EQ(boxes.texts, std::vector<std::string>{face::kNoFaceMessage});
      EXPECT_EQ(Diff(dlg.State().Working(), before), 0);
    } else {
      ExpectRefusal(boxes.texts);
      EXPECT_EQ(Diff(dlg.State().Working(), before), 0);
    }
    // Still usable: the photo opens again and takes a filter.
    OpenThroughDialog(target);
    EXPECT_EQ(dlg.State().Path(), target);
    qobject_cast<QComboBox*>(dlg.GetDlgItem(IDC_FILTER)->m_hWnd)->setCurrentIndex(1);
    dlg.OnFilterSelChange();
    EXPECT_FALSE(dlg.State().Working().empty());
  });
  ExpectFolderUnchanged();
}

INSTANTIATE_TEST_SUITE_P(, BadInput, ::testing::ValuesIn(testing_support::PhotoFixtures()),
                         [](const auto& info) { return testing_support::FixtureTestName(info.param); });
