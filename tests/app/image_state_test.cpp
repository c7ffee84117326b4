// Open, fit, filter list and save, through the real dialogs.
#include <sys/resource.h>

#include <QComboBox>
#include <QFileDialog>
#include <QFile>
#include <QDir>
#include <QTest>
#include <atomic>
#include <chrono>
#include <csignal>
#include <memory>
#include <thread>
#include <opencv2/highgui.hpp>
#include <opencv2/imgcodecs.hpp>
#include <opencv2/imgproc.hpp>

#include "app/resource.h"
#include "platform/background_task.h"
#include "platform/image_view.h"
#include "tests/app/main_window_fixture.h"
#include "tests/support/same_bytes.h"

using testing_support::AcceptNextMessageBox;
using testing_support::AnswerNextModal;
using testing_support::ChooseFileInNextDialog;
using testing_support::Pump;
using testing_support::WaitUntil;

TEST_F(MainWindowTest, FitScalesDownOnlyAndKeepsTheAspect) {
  struct Case {
    int cols, rows, areaW, areaH;
    int w, h;  // control and, when scaled, working size
    bool scaled;
  };
  const Case cases[] = {
      {4000, 3000, 1000, 600, 800, 600, true},   // s = min(0.25, 0.2)
      {300, 200, 1000, 600, 300, 200, false},    // smaller: not enlarged
      {1000, 600, 1000, 600, 1000, 600, false},  // exactly the area
      {2000, 300, 1000, 600, 1000, 150, true},   // only wider
      {500, 1200, 1000, 600, 250, 600, true},    // only higher
      {10000, 3, 1000, 600, 1000, 1, true},      // thin: one side would be 0
      {3, 10000, 1000, 600, 1, 600, true},
      {640, 480, 0, 0, 0, 0, false},             // no area (minimised)
  };
  Run([&] {
    for (const Case& c : cases) {
      dlg.m_rcPicture = CRect(10, 20, 10 + c.areaW, 20 + c.areaH);
      dlg.SetState(ImageState::Opened(cv::Mat(c.rows, c.cols, CV_8UC3, cv::Scalar(1, 2, 3)), ""));
      dlg.FitToPicture();
      SCOPED_TRACE(std::to_string(c.cols) + "x" + std::to_string(c.rows));
      QWidget* picture = dlg.m_picture.m_hWnd;
      EXPECT_EQ(picture->geometry(), QRect(10, 20, c.w, c.h));
      if (c.scaled) {
        EXPECT_EQ(dlg.State().Working().size(), cv::Size(c.w, c.h));
      } else {
        EXPECT_EQ(dlg.State().Working().size(), cv::Size(c.cols, c.rows));
      }
    }
  });
}

TEST_F(MainWindowTest, OpenFitsThePhotoAndSaveWritesItsDecodedSize) {
  const std::string path = WritePhoto("big.png", Pattern(1600, 1200));
  Run([&] {
    OpenThroughDialog(path);
    ASSERT_FALSE(dlg.State().Working().empty());
    EXPECT_EQ(dlg.State().Path(), path);
    EXPECT_EQ(dlg.State().SaveSize().width, 1600);
    EXPECT_EQ(dlg.State().SaveSize().height, 1200);
    EXPECT_LE(dlg.State().Working().cols, dlg.m_rcPicture.Width());
    EXPECT_LE(dlg.State().Working().rows, dlg.m_rcPicture.Height());
    EXPECT_EQ(dlg.m_picture.m_hWnd->width(), dlg.State().Working().cols);
    EXPECT_EQ(cv::norm(dlg.State().Working(), dlg.State().FilterBase(), cv::NORM_INF), 0);

    // "Save" twice: the file keeps the decoded size both times.
    for (int i = 0; i < 2; ++i) {
      dlg.OnSave();
      cv::Mat saved = cv::imread(path);
      EXPECT_EQ(saved.size(), cv::Size(1600, 1200));
    }
  });
}

// The window's size is no business of the file: shrinking the window and
// growing it again changes the picture on screen, but "Save" still writes
// the photo at the size it was opened with. The photo is opened in
// a window larger than the smallest one it can have, which it then shrinks to.
TEST_F(MainWindowTest, ResizingTheWindowKeepsTheSaveSize) {
  const std::string path = WritePhoto("big.png", Pattern(1600, 1200));
  Run([&] {
    const QSize smallest = testing_support::SmallestSize(dlg.m_hWnd);
    const QSize large = smallest + QSize(400, 300);
    ASSERT_TRUE(ShowAtSize(large));
    OpenThroughDialog(path);
    const cv::Size fitted = dlg.State().Working().size();
    dlg.m_hWnd->resize(smallest);
    EXPECT_TRUE(WaitUntil([&] { return dlg.State().Working().cols < fitted.width; }));
    dlg.m_hWnd->showMaximized();
    dlg.m_hWnd->showMinimized();
    dlg.m_hWnd->showMaximized();
    Pump(20);
    EXPECT_EQ(dlg.State().SaveSize(), cv::Size(1600, 1200));
    dlg.OnSave();
    EXPECT_EQ(cv::imread(path).size(), cv::Size(1600, 1200));
  });
}

// The picture is made again from the photo at every fit: shrunk and then
// maximised, the window shows the edited photo as sharp as before, byte
// for byte, not the small picture enlarged.
TEST_F(MainWindowTest, ThePreviewRegrowsWhenTheWindowGrows) {
  const std::string path = WritePhoto("big.png", Pattern(1600, 1200));
  Run([&] {
    const QSize smallest = testing_support::SmallestSize(dlg.m_hWnd);
    const QSize large = smallest + QSize(400, 300);
    ASSERT_TRUE(ShowAtSize(large));
    OpenThroughDialog(path);
    qobject_cast<QComboBox*>(dlg.GetDlgItem(IDC_FILTER)->m_hWnd)->setCurrentIndex(5);  // "Cartoon"
    dlg.OnFilterSelChange();
    dlg.OnSmoothSkin();
    const cv::Mat fitted = dlg.State().Working().clone();

    dlg.m_hWnd->resize(smallest);
    ASSERT_TRUE(WaitUntil([&] { return dlg.State().Working().cols < fitted.cols; }));
    dlg.m_hWnd->resize(large);
    ASSERT_TRUE(WaitUntil([&] { return dlg.State().Working().size() == fitted.size(); }));
    EXPECT_EQ(cv::norm(dlg.State().Working(), fitted, cv::NORM_INF), 0);
    EXPECT_EQ(dlg.m_picture.m_hWnd->width(), fitted.cols);
    EXPECT_EQ(cv::norm(dlg.View().Shown(), fitted, cv::NORM_INF), 0) << "the view shows it";
  });
}

// A resize renders nothing on the window's thread: while the refit's
// renders are on the way (held back here behind another background job),
// the view shows the previous picture scaled to the new fit, and the state
// is as it was; then the refit is shown.
TEST_F(MainWindowTest, AResizeShowsThePreviousPictureScaledUntilTheRefitIsMade) {
  const std::string path = WritePhoto("big.png", Pattern(1600, 1200));
  Run([&] {
    const QSize smallest = testing_support::SmallestSize(dlg.m_hWnd);
    dlg.m_hWnd->showNormal();
    dlg.m_hWnd->resize(smallest);
    ASSERT_TRUE(WaitUntil([&] { return dlg.m_hWnd->size() == smallest; }));
    OpenThroughDialog(path);
    const cv::Mat before = dlg.State().Working().clone();

    auto release = std::make_shared<std::atomic<bool>>(false);
    RunInBackground(
        dlg, "hold the background thread", [release] {
          while (!*release) std::this_thread::sleep_for(std::chrono::milliseconds(1));
          return true;
        },
        [](std::optional<bool>) {});
    const QSize large = smallest + QSize(400, 300);
    dlg.m_hWnd->resize(large);
    ASSERT_TRUE(WaitUntil([&] { return dlg.m_hWnd->size() == large; }));
    const cv::Size fitted = dlg.State().FittedSize({dlg.m_rcPicture.Width(), dlg.m_rcPicture.Height()});
    ASSERT_GT(fitted.width, before.cols);
    EXPECT_TRUE(dlg.Refitting());
    EXPECT_EQ(cv::norm(dlg.State().Working(), before, cv::NORM_INF), 0) << "not made on the window's thread";
    cv::Mat scaled;
    cv::resize(before, scaled, fitted, 0, 0, cv::INTER_LINEAR);
    EXPECT_EQ(cv::norm(dlg.View().Shown(), scaled, cv::NORM_INF), 0) << "the previous picture, scaled";
    EXPECT_EQ(dlg.m_picture.m_hWnd->width(), fitted.width);

    *release = true;
    ASSERT_TRUE(WaitUntil([&] { return !dlg.Refitting(); }, 60000));
    EXPECT_EQ(dlg.State().Working().size(), fitted);
    EXPECT_EQ(cv::norm(dlg.View().Shown(), dlg.State().Working(), cv::NORM_INF), 0);
  });
}

// An effect's result is shown as the effect made it, never fitted again: a
// filter after the window shrank keeps the filter base's size. "Save"
// leaves the window's picture as it is (it renders the photo apart), so
// smoothing after it works on the picture on screen.
TEST_F(MainWindowTest, AnEffectsResultIsNotFittedAgain) {
  const std::string path = WritePhoto("big.png", Pattern(1600, 1200));
  Run([&] {
    OpenThroughDialog(path);
    const cv::Size base = dlg.State().FilterBase().size();
    dlg.m_rcPicture = CRect(10, 20, 10 + base.width / 2, 20 + base.height / 2);  // a smaller window
    qobject_cast<QComboBox*>(dlg.GetDlgItem(IDC_FILTER)->m_hWnd)->setCurrentIndex(1);
    dlg.OnFilterSelChange();
    EXPECT_EQ(dlg.State().Working().size(), base);

    dlg.OnSave();
    EXPECT_EQ(cv::imread(path).size(), cv::Size(1600, 1200));
    EXPECT_EQ(dlg.State().Working().size(), base);
    dlg.OnSmoothSkin();
    EXPECT_EQ(dlg.State().Working().size(), base);
  });
}

TEST_F(MainWindowTest, CancelledOpenChangesNothingButEndsTheBrush) {
  const std::string path = WritePhoto("photo.png", Pattern(200, 100));
  Run([&] {
    OpenThroughDialog(path);
    dlg.OnMosaic();
    const cv::Mat working = dlg.State().Working();
    OpenThroughDialog("");  // cancel
    EXPECT_EQ(dlg.State().Path(), path);
    EXPECT_EQ(dlg.State().Working().data, working.data);
    // The brush is off: a drag over the view paints nothing.
    const cv::Mat before = dlg.State().Working().clone();
    QWidget* view = dlg.View().Widget();
    QTest::mousePress(view, Qt::LeftButton, Qt::NoModifier, QPoint(50, 50));
    QTest::mouseRelease(view, Qt::LeftButton, Qt::NoModifier, QPoint(50, 50));
    EXPECT_EQ(cv::norm(before, dlg.State().Working(), cv::NORM_INF), 0);
  });
}

TEST_F(MainWindowTest, AFileThatDoesNotDecodeIsReportedAndChangesNothing) {
  const std::string good = WritePhoto("good.png", Pattern(120, 90));
  const std::string bad = Path("broken.jpg");
  {
    QFile f(QString::fromStdString(bad));
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("this is not a photo");
  }
  const std::string badBytes = ReadBytes(bad);
  std::string text;
  Run([&] {
    OpenThroughDialog(good);
    const cv::Mat working = dlg.State().Working().clone();
    AcceptNextMessageBox(&text);
    OpenThroughDialog(bad);
    EXPECT_EQ(dlg.State().Path(), good);
    EXPECT_EQ(cv::norm(working, dlg.State().Working(), cv::NORM_INF), 0);
    dlg.OnSave();  // writes the photo that is open, to its own file
  });
  EXPECT_NE(text.find("broken.jpg"), std::string::npos) << text;
  EXPECT_TRUE(testing_support::SameBytes(ReadBytes(bad), badBytes));
}

TEST_F(MainWindowTest, WithoutAPhotoTheListTellsTheUserAndSaveDoesNothing) {
  std::string text;
  bool dialogShown = false;
  Run([&] {
    AcceptNextMessageBox(&text);
    auto* combo = qobject_cast<QComboBox*>(dlg.GetDlgItem(IDC_FILTER)->m_hWnd);
    combo->setCurrentIndex(2);
    dlg.OnFilterSelChange();
    testing_support::ModalAnswerer<QFileDialog> answer([&](QFileDialog* d) {
      dialogShown = true;
      d->reject();
    });
    dlg.OnSave();
    Pump(30);
  });
  EXPECT_EQ(text, "Please Open an image file!");
  EXPECT_FALSE(dialogShown);
  EXPECT_TRUE(dlg.State().Working().empty());
}

TEST_F(MainWindowTest, AFailedSaveIsReportedAndLeavesTheOriginalIntact) {
  const std::string path = WritePhoto("photo.png", Pattern(900, 700));
  const std::string original = ReadBytes(path);
  std::string text;
  Run([&] {
    OpenThroughDialog(path);
    dlg.OnFilterSelChange();  // "None": any change would do
    PaintWorking(cv::Scalar(9, 9, 9));
    // A disk that is full after a few bytes.
    struct rlimit old;
    getrlimit(RLIMIT_FSIZE, &old);
    struct rlimit small = old;
    small.rlim_cur = 1000;
    auto previous = std::signal(SIGXFSZ, SIG_IGN);
    setrlimit(RLIMIT_FSIZE, &small);
    AcceptNextMessageBox(&text);
    dlg.OnSave();
    setrlimit(RLIMIT_FSIZE, &old);
    std::signal(SIGXFSZ, previous);
  });
  EXPECT_NE(text.find("photo.png"), std::string::npos) << text;
  EXPECT_TRUE(testing_support::SameBytes(ReadBytes(path), original));
  QDir dir(tmp.path());
  EXPECT_EQ(dir.entryList(QDir::Files).size(), 1) << "no temporary file left behind";
}

TEST_F(MainWindowTest, PhotosWithNonAsciiNamesOpenAndSave) {
  const std::string path = WritePhoto("café 照片.jpg", Pattern(60, 40));
  Run([&] {
    OpenThroughDialog(path);
    ASSERT_FALSE(dlg.State().Working().empty());
    PaintWorking(cv::Scalar(0, 0, 255));
    dlg.OnSave();
  });
  cv::Mat saved = cv::imread(path);
  ASSERT_FALSE(saved.empty());
  EXPECT_NEAR(saved.at<cv::Vec3b>(20, 30)[2], 255, 3);
}

TEST_F(MainWindowTest, APhotoWithoutPathIsSavedThroughTheSaveDialogAsJpeg) {
  Run([&] {
    dlg.SetState(ImageState::Opened(Pattern(320, 240), ""));  // as a camera picture leaves it
    QString chosenFilter;
    AnswerNextModal<QFileDialog>([&](QFileDialog* d) {
      EXPECT_EQ(d->acceptMode(), QFileDialog::AcceptSave);
      EXPECT_EQ(d->defaultSuffix(), "jpg");
      chosenFilter = d->selectedNameFilter();
      d->selectFile(QString::fromStdString(Path("still")));
      static_cast<QDialog*>(d)->accept();
    });
    dlg.OnSave();
    EXPECT_TRUE(chosenFilter.startsWith("JPG Files(*.jpg)"));
    EXPECT_TRUE(dlg.State().Path().empty());
  });
  cv::Mat saved = cv::imread(Path("still.jpg"));
  EXPECT_EQ(saved.size(), cv::Size(320, 240));
}
