// Long work off the window's thread: what the job hands back, cancelling it,
// its failure, the program ended meanwhile, and another window opened
// meanwhile. Each job is held until the test has done what it tests.
#include <QApplication>
#include <QDialog>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <QVBoxLayout>
#include <chrono>
#include <optional>
#include <stdexcept>
#include <thread>

#include "platform/background_work.h"
#include "platform/dialog.h"
#include "platform/end_signals.h"
#include "tests/support/held_work.h"
#include "tests/support/modal.h"

namespace {

using testing_support::HeldWork;
using testing_support::RunInDialog;

constexpr int kButton = 10;

DialogTemplate Template() {
  DialogTemplate t;
  t.caption = "Work";
  t.cx = 300;
  t.cy = 200;
  t.controls = {{ControlKind::PushButton, kButton, "Press", 12, 8, 50, 14}};
  return t;
}

// Waits, on the worker thread, until the job is told to stop.
bool WaitForCancel(const CancelCheck& cancel) {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
  while (!cancel()) {
    if (std::chrono::steady_clock::now() > deadline) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  return true;
}

QPushButton* CancelButton(QWidget* window) {
  for (auto* button : window->findChildren<QPushButton*>())
    if (button->text() == "Cancel") return button;
  return nullptr;
}

class BackgroundWork : public ::testing::Test {
 protected:
  ~BackgroundWork() override { SetProgressObserver(nullptr); }
  QWidget* Button() { return dialog.GetDlgItem(kButton)->m_hWnd; }

  CDialogEx dialog{Template()};
};

}  // namespace

// The job runs off the window's thread, always on the same worker (so what
// a thread keeps, such as the face detector, is built once), and its value
// comes back.
TEST_F(BackgroundWork, HandsBackWhatTheJobReturnedFromOneWorker) {
  RunInDialog(dialog, [&] {
    const auto first = RunWithProgress(dialog, "Working", Cancel::kOffered,
                                       [](const CancelCheck&) { return std::this_thread::get_id(); });
    const auto second = RunWithProgress(dialog, "Working", Cancel::kOffered,
                                        [](const CancelCheck&) { return std::this_thread::get_id(); });
    EXPECT_NE(first.result, std::this_thread::get_id());
    EXPECT_EQ(first.result, second.result);
    EXPECT_FALSE(first.cancelled);
  });
}

// Escape in the window and the bar's "Cancel" both tell the job to stop,
// and the caller hears of it; meanwhile the window's controls are shown
// disabled and take no click.
TEST_F(BackgroundWork, EscapeAndTheBarsCancelStopTheJob) {
  for (const bool byEscape : {true, false}) {
    SCOPED_TRACE(byEscape ? "Escape" : "Cancel");
    CDialogEx window(Template());
    QWidget* button = nullptr;
    bool disabledMeanwhile = false, clicked = false;
    RunInDialog(window, [&] {
      button = window.GetDlgItem(kButton)->m_hWnd;
      QObject::connect(qobject_cast<QPushButton*>(button), &QPushButton::clicked, [&] { clicked = true; });
      SetProgressObserver([&](const std::string&) {
        disabledMeanwhile = !button->isEnabled();
        QTest::mouseClick(button, Qt::LeftButton);
        if (byEscape) {
          QTest::keyClick(window.m_hWnd, Qt::Key_Escape);
        } else {
          ASSERT_NE(CancelButton(window.m_hWnd), nullptr);
          CancelButton(window.m_hWnd)->click();
        }
      });
      const auto outcome = RunWithProgress(window, "Working", Cancel::kOffered, WaitForCancel);
      EXPECT_TRUE(outcome.result) << "the job was told to stop";
      EXPECT_TRUE(outcome.cancelled);
      EXPECT_TRUE(button->isEnabled());
      EXPECT_EQ(CancelButton(window.m_hWnd), nullptr) << "the bar is gone";
    });
    EXPECT_TRUE(disabledMeanwhile);
    EXPECT_FALSE(clicked);
  }
}

// Where cancelling is not offered, the bar has no "Cancel" and Escape does
// not stop the work (nor end the window).
TEST_F(BackgroundWork, WorkThatCannotStopOffersNoCancel) {
  RunInDialog(dialog, [&] {
    std::optional<HeldWork> held(std::in_place);
    bool offered = true;
    SetProgressObserver([&](const std::string&) {
      offered = CancelButton(dialog.m_hWnd) != nullptr;
      QTest::keyClick(dialog.m_hWnd, Qt::Key_Escape);
      held->Open();
    });
    const auto outcome =
        RunWithProgress(dialog, "Working", Cancel::kNotOffered, [](const CancelCheck& cancel) { return cancel(); });
    EXPECT_FALSE(offered);
    EXPECT_FALSE(outcome.result);
    EXPECT_FALSE(outcome.cancelled);
    EXPECT_TRUE(dialog.m_hWnd->isVisible());
  });
}

// A failing job's exception reaches the caller, and the window is as it
// was before the work: its controls enabled, no bar.
TEST_F(BackgroundWork, TheJobsExceptionIsThrownToTheCaller) {
  RunInDialog(dialog, [&] {
    EXPECT_THROW(RunWithProgress(dialog, "Working", Cancel::kOffered,
                                 [](const CancelCheck&) -> int { throw std::runtime_error("it broke"); }),
                 std::runtime_error);
    EXPECT_TRUE(Button()->isEnabled());
    const auto after = RunWithProgress(dialog, "Working", Cancel::kOffered, [](const CancelCheck&) { return 7; });
    EXPECT_EQ(after.result, 7) << "the worker goes on after a failure";
  });
}

// A window that opens while the work runs (a message at start, over a photo
// being opened) takes its keys and clicks; the working window takes none.
TEST_F(BackgroundWork, AnotherWindowOpenedMeanwhileTakesItsInput) {
  std::string typed;
  bool closedByClick = false;
  RunInDialog(dialog, [&] {
    std::optional<HeldWork> held(std::in_place);
    SetProgressObserver([&](const std::string&) {
      QDialog other(dialog.m_hWnd);
      auto* layout = new QVBoxLayout(&other);
      auto* edit = new QLineEdit(&other);
      auto* close = new QPushButton("Close", &other);
      layout->addWidget(edit);
      layout->addWidget(close);
      QObject::connect(close, &QPushButton::clicked, &other, &QDialog::accept);
      QTimer::singleShot(0, &other, [&] {
        QTest::keyClicks(edit, "abc");
        typed = edit->text().toStdString();
        QTest::mouseClick(close, Qt::LeftButton);
      });
      closedByClick = other.exec() == QDialog::Accepted;
      held->Open();
    });
    RunWithProgress(dialog, "Working", Cancel::kOffered, [](const CancelCheck&) { return 0; });
  });
  EXPECT_EQ(typed, "abc");
  EXPECT_TRUE(closedByClick);
}

// The program ended while the work runs (a signal ends every event loop):
// the job is told to stop and waited for before the call returns. Ending
// every loop ends them for the rest of this process: CTest gives this test
// a process of its own.
TEST_F(BackgroundWork, EndingTheProgramStopsTheJobAndWaitsForIt) {
  bool stopped = false, returned = false;
  RunInDialog(dialog, [&] {
    SetProgressObserver([](const std::string&) { EndEveryEventLoop(); });
    const auto outcome = RunWithProgress(dialog, "Working", Cancel::kNotOffered, [&](const CancelCheck& cancel) {
      stopped = WaitForCancel(cancel);
      return true;
    });
    returned = outcome.result;
    EXPECT_TRUE(outcome.cancelled);
  });
  EXPECT_TRUE(stopped) << "told to stop, even where the user cannot cancel";
  EXPECT_TRUE(returned) << "and waited for";
}
