// A failure inside a handler is told to the user and changes nothing; the
// program goes on.
#include <sys/resource.h>

#include <QApplication>
#include <QComboBox>
#include <QPushButton>
#include <fstream>
#include <new>
#include <opencv2/imgcodecs.hpp>

#include "app/resource.h"
#include "platform/image_view.h"
#include "tests/app/main_window_fixture.h"
#include "tests/support/same_bytes.h"

using testing_support::MessageBoxRecorder;
using testing_support::SendMouse;

namespace {

class HandlerFailureTest : public MainWindowTest {
 protected:
  void Click(int id) { qobject_cast<QPushButton*>(dlg.GetDlgItem(id)->m_hWnd)->click(); }
  // As the user picks an item: the list's own signal.
  void Choose(int index) {
    auto* combo = qobject_cast<QComboBox*>(dlg.GetDlgItem(IDC_FILTER)->m_hWnd);
    combo->setCurrentIndex(index);
    emit combo->activated(index);
  }
};

struct Failure {
  const char* name;
  std::function<void()> raise;
  const char* message;  // the start of what the user reads
};

const Failure kFailures[] = {
    {"OutOfMemory", [] { throw std::bad_alloc(); }, "There is not enough memory to "},
    {"OpenCvNoMemory", [] { CV_Error(cv::Error::StsNoMem, "Failed to allocate 123 bytes"); },
     "There is not enough memory to "},
    {"OpenCvError", [] { CV_Error(cv::Error::StsBadArg, "odd input"); }, "Could not "},
    {"AnyOtherError", [] { throw std::runtime_error("it broke"); }, "Could not "},
};

}  // namespace

// Every kind of exception, through an effect that throws: the state as
// before the press (the brush still painting), one message box, and the
// window still works.
TEST_F(HandlerFailureTest, AnEffectThatThrowsChangesNothing) {
  const std::string path = WritePhoto("photo.png", Pattern(200, 120));
  for (const Failure& failure : kFailures) {
    SCOPED_TRACE(failure.name);
    MessageBoxRecorder boxes;
    Run([&] {
      dlg.SetState(ImageState());  // no edits of the case before to ask about
      OpenThroughDialog(path);
      Click(IDC_MOSAIC);
      SendMouse(dlg.View().Widget(), QEvent::MouseButtonPress, QPoint(40, 40), Qt::LeftButton);
      SendMouse(dlg.View().Widget(), QEvent::MouseButtonRelease, QPoint(40, 40), Qt::LeftButton);
      const ImageState before = dlg.State();
      const std::size_t steps = dlg.History().UndoSteps();
      dlg.SetEffectRunner([&](const fx::Effect&, const cv::Mat&, const fx::EffectArgs&) -> cv::Mat {
        failure.raise();
        return {};
      });
      Click(IDOK);
      Click(IDC_OIL_PAINT);
      Choose(2);
      EXPECT_TRUE(dlg.State() == before);
      EXPECT_TRUE(dlg.State().MosaicActive());
      EXPECT_EQ(dlg.History().UndoSteps(), steps);
      EXPECT_EQ(qobject_cast<QComboBox*>(dlg.GetDlgItem(IDC_FILTER)->m_hWnd)->currentIndex(), 0)
          << "the list shows what made the picture";
      EXPECT_EQ(QApplication::overrideCursor(), nullptr) << "the wait cursor is put away";

      // The real effects again: the window goes on.
      dlg.SetEffectRunner([](const fx::Effect& e, const cv::Mat& in, const fx::EffectArgs& args) {
        return e.run(in, args);
      });
      Choose(2);
      EXPECT_EQ(dlg.State().Working().channels(), 1);
    });
    ASSERT_EQ(boxes.texts.size(), 3u);
    EXPECT_EQ(boxes.texts[0].rfind(failure.message, 0), 0u) << boxes.texts[0];
    EXPECT_NE(boxes.texts[0].find("smooth the photo"), std::string::npos) << boxes.texts[0];
    EXPECT_NE(boxes.texts[1].find("paint the photo in oil"), std::string::npos) << boxes.texts[1];
    EXPECT_NE(boxes.texts[2].find("apply the filter"), std::string::npos) << boxes.texts[2];
    EXPECT_NE(boxes.texts[2].find("Nothing was changed."), std::string::npos) << boxes.texts[2];
  }
}

namespace {

// The address space this process uses now, in bytes.
rlim_t AddressSpaceInUse() {
  std::ifstream statm("/proc/self/statm");
  unsigned long pages = 0;
  statm >> pages;
  return static_cast<rlim_t>(pages) * static_cast<rlim_t>(::sysconf(_SC_PAGESIZE));
}

}  // namespace

// A real case: a photo whose full size does not fit in the memory left.
// "Save" makes the filter again on the photo at 12000 x 9000 (324 MB); with
// the address space capped 200 MB above what is in use, that fails. The
// photo on screen and the file stay as they were, and the user is told why.
// The same for a turn of it.
TEST_F(HandlerFailureTest, SavingAPhotoTooLargeForTheMemoryLeft) {
#if defined(__SANITIZE_ADDRESS__) || defined(ORLENA_SANITIZED)
  GTEST_SKIP() << "the address sanitizer reserves far more address space than any cap allows";
#endif
  const std::string path = Path("huge.png");
  ASSERT_TRUE(cv::imwrite(path, cv::Mat(9000, 12000, CV_8UC3, cv::Scalar(40, 90, 160))));
  const std::string original = ReadBytes(path);
  MessageBoxRecorder boxes;
  Run([&] {
    OpenThroughDialog(path);
    ASSERT_TRUE(dlg.State().HasPhoto());
    Choose(3);  // "Nostalgic", which "Save" runs on the photo itself
    const ImageState before = dlg.State();
    struct rlimit old;
    getrlimit(RLIMIT_AS, &old);
    struct rlimit capped = old;
    capped.rlim_cur = AddressSpaceInUse() + (rlim_t{200} << 20);
    ASSERT_EQ(setrlimit(RLIMIT_AS, &capped), 0);
    Click(IDC_SAVE);
    // A turn moves the photo's own pixels too (324 MB more): rolled back alike.
    const std::size_t steps = dlg.History().UndoSteps();
    Click(IDC_ROTATE_RIGHT);
    setrlimit(RLIMIT_AS, &old);
    EXPECT_TRUE(dlg.State() == before);
    EXPECT_EQ(dlg.State().SaveSize(), cv::Size(12000, 9000));
    EXPECT_EQ(dlg.History().UndoSteps(), steps);
  });
  ASSERT_EQ(boxes.texts.size(), 2u);
  EXPECT_EQ(boxes.texts[0].rfind("There is not enough memory to save the photo.", 0), 0u) << boxes.texts[0];
  EXPECT_EQ(boxes.texts[1].rfind("There is not enough memory to turn the photo.", 0), 0u) << boxes.texts[1];
  EXPECT_TRUE(testing_support::SameBytes(ReadBytes(path), original));
}
