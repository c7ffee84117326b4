// Long work that the user cancels leaves the window as it was: a cancelled
// Open keeps the photo on screen, a cancelled face swap keeps the picture.
// The work is held at a gate until Escape has landed.
#include <QTest>
#include <functional>
#include <optional>
#include <opencv2/core.hpp>

#include "platform/background_work.h"
#include "tests/app/main_window_fixture.h"
#include "tests/support/held_work.h"

TEST_F(MainWindowTest, CancelledWorkKeepsWhatWasThere) {
  const std::string first = WritePhoto("first.png", Pattern(320, 240));
  const std::string second = WritePhoto("second.png", Pattern(200, 300));
  const struct {
    const char* what;
    const char* bar;  // how the bar of the work to cancel begins
    std::function<void()> start;
  } cases[] = {
      {"Open", "Opening", [&] { EXPECT_FALSE(dlg.OpenPhoto(second)); }},
      {"Face swap", "Swapping",
       [&] {
         testing_support::ChooseFileInNextDialog(second);
         dlg.OnFaceSwap();
       }},
  };
  // A face swap that would change every pixel, had it been kept.
  dlg.SetEffectRunner([](const fx::Effect&, const cv::Mat& input, const fx::EffectArgs&) {
    return cv::Mat(~input);
  });
  Run([&] {
    OpenThroughDialog(first);
    for (const auto& c : cases) {
      SCOPED_TRACE(c.what);
      const ImageState before = dlg.State();
      std::optional<testing_support::HeldWork> held(std::in_place);
      bool barShown = false;
      SetProgressObserver([&](const std::string& what) {
        if (what.rfind(c.bar, 0) != 0) return;
        barShown = true;
        QTest::keyClick(dlg.m_hWnd, Qt::Key_Escape);
        held->Open();
      });
      c.start();
      SetProgressObserver(nullptr);
      EXPECT_TRUE(barShown);
      EXPECT_TRUE(dlg.State() == before) << "the photo and the picture are as they were";
      EXPECT_EQ(dlg.State().EditId(), before.EditId());
      EXPECT_FALSE(dlg.History().CanUndo()) << "no step was made";
    }
  });
}
