// "Save" in the window: the edit of every state made again on the photo at
// its own size, and the window responsive while that runs.
#include <QApplication>
#include <QComboBox>
#include <QKeyEvent>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <filesystem>
#include <optional>
#include <opencv2/imgcodecs.hpp>
#include <opencv2/imgproc.hpp>

#include "app/resource.h"
#include "effect_table/effect_table.h"
#include "effects/mosaic.h"
#include "platform/background_work.h"
#include "platform/end_signals.h"
#include "tests/app/main_window_fixture.h"
#include "tests/effects/effect_test_images.h"
#include "tests/support/held_work.h"
#include "tests/support/same_bytes.h"

using testing_support::MessageBoxRecorder;

namespace {

cv::Mat Noise(int cols, int rows) {
  cv::Mat image(rows, cols, CV_8UC3);
  cv::randu(image, 0, 256);
  return image;
}

bool Same(const cv::Mat& a, const cv::Mat& b) {
  return a.size() == b.size() && a.type() == b.type() && cv::norm(a, b, cv::NORM_INF) == 0;
}

std::vector<std::string> FolderNames(const std::string& folder) {
  std::vector<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(folder)) names.push_back(entry.path().filename());
  return names;
}

}  // namespace

// "Nostalgic" runs on the photo itself, so each saved file is known to the
// byte: the photo, or what orlena-fx makes of it. Undo, redo and a handler
// that failed and was rolled back each save their own state's edit.
TEST_F(MainWindowTest, EachStateSavesItsOwnEditAtThePhotosSize) {
  const cv::Mat photo = Pattern(1600, 1200);
  const std::string path = WritePhoto("big.png", photo);
  const cv::Mat nostalgic = fx::FindEffect("nostalgic")->run(photo, {});
  MessageBoxRecorder boxes;
  Run([&] {
    OpenThroughDialog(path);
    ASSERT_LT(dlg.State().Working().cols, 1600) << "the photo must be fitted for this test";
    dlg.OnSave();
    EXPECT_TRUE(Same(cv::imread(path), photo)) << "nothing applied: the decoded pixels themselves";

    qobject_cast<QComboBox*>(dlg.GetDlgItem(IDC_FILTER)->m_hWnd)->setCurrentIndex(3);
    dlg.OnFilterSelChange();
    dlg.OnSave();
    EXPECT_TRUE(Same(cv::imread(path), nostalgic));

    dlg.OnUndo();
    dlg.OnSave();
    EXPECT_TRUE(Same(cv::imread(path), photo));

    dlg.OnRedo();
    dlg.SetEffectRunner([](const fx::Effect&, const cv::Mat&, const fx::EffectArgs&) -> cv::Mat {
      throw std::runtime_error("it broke");
    });
    // Through the button, whose failure is caught and rolled back.
    qobject_cast<QPushButton*>(dlg.GetDlgItem(IDOK)->m_hWnd)->click();
    dlg.OnSave();
    EXPECT_TRUE(Same(cv::imread(path), nostalgic));
  });
  EXPECT_EQ(boxes.texts.size(), 1u) << "only the failure's message";
}

// A stroke on the fitted picture lands on the same place of the photo: the
// enlarged square is pixelated, the rest keeps the photo's own pixels.
TEST_F(MainWindowTest, AMosaicStrokeLandsOnTheSamePlaceAtFullSize) {
  const cv::Mat photo = Pattern(1600, 1200);
  const std::string path = WritePhoto("big.png", photo);
  Run([&] {
    OpenThroughDialog(path);
    dlg.OnMosaic();
    const cv::Size shown = dlg.State().Working().size();
    const QPoint at(shown.width / 2, shown.height / 3);
    testing_support::SendMouse(dlg.View().Widget(), QEvent::MouseButtonPress, at, Qt::LeftButton);
    testing_support::SendMouse(dlg.View().Widget(), QEvent::MouseButtonRelease, at, Qt::LeftButton);
    dlg.OnSave();
  });
  const cv::Mat saved = cv::imread(path);
  ASSERT_EQ(saved.size(), photo.size());
  cv::Mat diff;
  cv::absdiff(saved, photo, diff);
  std::vector<cv::Mat> channels;
  cv::split(diff, channels);
  const cv::Rect where = cv::boundingRect((channels[0] | channels[1] | channels[2]) != 0);
  ASSERT_FALSE(where.empty()) << "the stroke reached the photo";
  // The brush square is 41 pixels of the fitted picture, a little more than
  // 41 / scale of the photo's, around the same relative point.
  const double scale = static_cast<double>(1600) / dlg.State().Working().cols;
  EXPECT_NEAR(where.width, 41 * scale, 2 * scale);
  EXPECT_NEAR((where.x + where.width / 2.0) / 1600, 0.5, 0.02);
  EXPECT_NEAR((where.y + where.height / 2.0) / 1200, 1.0 / 3, 0.02);
}

// A fast drag, its mouse events 50 pixels of the fitted picture apart, is
// saved whole: every photo pixel that the way between the events covers on
// screen takes its cell of the screen's mosaic, enlarged, and every pixel
// away from it keeps the photo's own value.
TEST_F(MainWindowTest, AFastMosaicDragIsSavedWholeAtFullSize) {
  const cv::Mat photo = Pattern(1600, 1200);
  const std::string path = WritePhoto("big.png", photo);
  std::vector<cv::Point> way;
  cv::Mat fitted;
  Run([&] {
    OpenThroughDialog(path);
    dlg.OnMosaic();
    fitted = dlg.State().Working().clone();
    QWidget* view = dlg.View().Widget();
    for (int i = 0; i < 5; ++i) way.emplace_back(fitted.cols / 8 + 50 * i, fitted.rows / 5 + 35 * i);
    testing_support::SendMouse(view, QEvent::MouseButtonPress, QPoint(way[0].x, way[0].y), Qt::LeftButton);
    for (const cv::Point& at : way) testing_support::SendMouse(view, QEvent::MouseMove, QPoint(at.x, at.y), Qt::LeftButton);
    testing_support::SendMouse(view, QEvent::MouseButtonRelease, QPoint(way.back().x, way.back().y), Qt::LeftButton);
    dlg.OnSave();
  });
  ASSERT_LT(fitted.cols, photo.cols) << "the photo was fitted down";
  ASSERT_TRUE(cv::Rect(0, 0, fitted.cols, fitted.rows).contains(way.back())) << "the way stays on the picture";
  const cv::Mat saved = cv::imread(path);
  ASSERT_EQ(saved.size(), photo.size());
  cv::Mat tiles, enlargedTiles, sure, reach;
  fx::MakeMosaic(fitted, tiles, fx::kMosaicCellSize);
  // Each photo pixel shows the screen pixel that nearest-neighbour
  // enlargement gives it.
  cv::resize(tiles, enlargedTiles, photo.size(), 0, 0, cv::INTER_NEAREST);
  cv::resize(fxtest::NearPath(fitted.size(), way, fx::kMosaicBrushHalfWidth - 1), sure, photo.size(), 0, 0,
             cv::INTER_NEAREST);
  cv::resize(fxtest::NearPath(fitted.size(), way, fx::kMosaicBrushHalfWidth + 1), reach, photo.size(), 0, 0,
             cv::INTER_NEAREST);
  EXPECT_GT(cv::countNonZero(sure), 0);
  EXPECT_EQ(cv::countNonZero(sure & fxtest::DifferingPixels(saved, enlargedTiles)), 0) << "pixels left out";
  EXPECT_EQ(cv::countNonZero(~reach & fxtest::DifferingPixels(saved, photo)), 0) << "pixels off the way";
}

// A save held at the gate until its bar shows: the window goes on turning
// its event loop, the bar says what is happening, and Escape cancels it.
// The file stays as it was, nothing is left beside it, the picture stays
// unsaved, the window stays open and the focus stays where it was.
TEST_F(MainWindowTest, ALongSaveShowsItsProgressAndCanBeCancelled) {
  const std::string path = WritePhoto("big.png", Noise(1600, 1200));
  const std::string before = ReadBytes(path);
  // Held from the save on; the photo opens as usual.
  std::optional<testing_support::HeldWork> held;
  std::string shown;
  bool controlsDisabled = false;
  SetProgressObserver([&](const std::string& what) {
    if (what.rfind("Saving", 0) != 0) return;
    shown = what;
    controlsDisabled = !dlg.GetDlgItem(IDOK)->m_hWnd->isEnabled();
    QTest::keyClick(dlg.m_hWnd, Qt::Key_Escape);
    held->Open();
  });
  MessageBoxRecorder boxes([](QMessageBox* question) { question->reject(); });
  Run([&] {
    OpenThroughDialog(path);
    qobject_cast<QComboBox*>(dlg.GetDlgItem(IDC_FILTER)->m_hWnd)->setCurrentIndex(3);
    dlg.OnFilterSelChange();
    dlg.m_hWnd->activateWindow();
    ASSERT_TRUE(testing_support::WaitUntil([&] { return dlg.m_hWnd->isActiveWindow(); }));
    QWidget* save = dlg.GetDlgItem(IDC_SAVE)->m_hWnd;
    save->setFocus(Qt::TabFocusReason);
    int ticks = 0;
    QTimer clock;
    QObject::connect(&clock, &QTimer::timeout, [&] { ++ticks; });
    clock.start(10);
    held.emplace();
    dlg.OnSave();
    clock.stop();
    EXPECT_EQ(shown, "Saving \"big.png\"\u2026");
    EXPECT_GT(ticks, 0) << "the event loop turned while the photo was saved";
    EXPECT_TRUE(controlsDisabled) << "the buttons are shown disabled while the save runs";
    EXPECT_TRUE(dlg.GetDlgItem(IDOK)->m_hWnd->isEnabled()) << "and enabled again after it";
    EXPECT_EQ(QApplication::focusWidget(), save) << "the focus stays where it was";
    EXPECT_TRUE(dlg.m_hWnd->isVisible()) << "Escape cancelled the save, not the program";
    EXPECT_FALSE(dlg.OpenPhoto(path)) << "the unsaved picture is asked about (and the question cancelled)";
  });
  SetProgressObserver(nullptr);
  EXPECT_TRUE(testing_support::SameBytes(ReadBytes(path), before));
  EXPECT_EQ(FolderNames(tmp.path().toStdString()), std::vector<std::string>{"big.png"});
}

// The program ended (a signal ends every event loop) while a save runs: the
// save is abandoned or finished, never half written, and no temporary stays.
// Ending every loop ends them for the rest of this process, so this test
// needs one of its own, as CTest gives it.
TEST_F(MainWindowTest, EndingTheProgramDuringASaveLeavesNoHalfWrittenPhoto) {
  const cv::Mat photo = Noise(1600, 1200);
  const std::string path = WritePhoto("big.png", photo);
  // Held from the save on; the photo opens as usual.
  std::optional<testing_support::HeldWork> held;
  SetProgressObserver([&](const std::string& what) {
    if (what.rfind("Saving", 0) != 0) return;
    EndEveryEventLoop();
    held->Open();
  });
  Run([&] {
    OpenThroughDialog(path);
    qobject_cast<QComboBox*>(dlg.GetDlgItem(IDC_FILTER)->m_hWnd)->setCurrentIndex(3);
    dlg.OnFilterSelChange();
    held.emplace();
    dlg.OnSave();
  });
  SetProgressObserver(nullptr);
  EXPECT_EQ(FolderNames(tmp.path().toStdString()), std::vector<std::string>{"big.png"});
  const cv::Mat saved = cv::imread(path);
  EXPECT_TRUE(Same(saved, photo) || Same(saved, fx::FindEffect("nostalgic")->run(photo, {})));
}
