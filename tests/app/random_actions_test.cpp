// Thousands of random actions through the window, from a fixed seed, each
// followed by a comparison with a plain model of the history: a step keeps
// the state before it, undo gives that state back and redo the one after,
// the bound holds, and a new photo starts afresh. ORLENA_SEED picks another
// seed; a failure names the seed and the action.
#include <QComboBox>
#include <QElapsedTimer>
#include <QPushButton>
#include <QSlider>
#include <QTest>
#include <cstdlib>
#include <deque>
#include <optional>
#include <opencv2/imgcodecs.hpp>
#include <random>

#include "app/resource.h"
#include "camera/camera_resource.h"
#include "platform/image_view.h"
#include "tests/app/main_window_fixture.h"

using testing_support::MessageBoxRecorder;
using testing_support::SendMouse;
using testing_support::WaitUntil;

namespace {

constexpr int kActions = 3000;
constexpr qint64 kTimeBoundMs = 60000;  // the sanitizer build is slower; the run stops here

// The history as a user would expect it to be.
struct Model {
  std::deque<ImageState> undo;
  std::vector<ImageState> redo;
  void Step(const ImageState& before) {
    undo.push_back(before);
    if (undo.size() > EditHistory::kMaxSteps) undo.pop_front();
    redo.clear();
  }
  void Clear() {
    undo.clear();
    redo.clear();
  }
  // An undo, or a redo with the stacks the other way round: the state that
  // comes back, none when there is nothing to take back.
  template <class From, class To>
  static std::optional<ImageState> Travel(From& from, To& to, const ImageState& before) {
    if (from.empty()) return std::nullopt;
    ImageState back = from.back();
    from.pop_back();
    to.push_back(before);
    return back;
  }
};

class RandomActions : public MainWindowTest {
 protected:
  void Click(int id) { qobject_cast<QPushButton*>(dlg.GetDlgItem(id)->m_hWnd)->click(); }
  void Keys(Qt::Key key, Qt::KeyboardModifiers modifiers) { QTest::keyClick(dlg.m_hWnd, key, modifiers); }
  cv::Size Area() const { return {dlg.m_rcPicture.Width(), dlg.m_rcPicture.Height()}; }
  // A state kept from before a resize comes back fitted to the window of now.
  ImageState Refitted(ImageState s) const {
    s.FitTo(Area());
    return s;
  }
};

}  // namespace

TEST_F(RandomActions, KeepTheHistoryAsAModelOfItSays) {
  const char* seedText = std::getenv("ORLENA_SEED");
  const unsigned seed = seedText ? static_cast<unsigned>(std::strtoul(seedText, nullptr, 10)) : 20261216u;
  SCOPED_TRACE("seed " + std::to_string(seed) + " (rerun with ORLENA_SEED=" + std::to_string(seed) + ")");
  std::mt19937 random(seed);
  auto pick = [&](int n) { return std::uniform_int_distribution<int>(0, n - 1)(random); };

  // Copies: "Save" writes over the photo it opened.
  const std::string photos[] = {WritePhoto("small.png", Pattern(180, 120)),
                                WritePhoto("large.png", Pattern(1100, 900)),
                                WritePhoto("face.png", cv::imread(std::string(ORLENA_TEST_DATA) + "/astronaut.png"))};
  // The camera's still comes from the test video.
  dlg.m_cameraDlg.SetCameraOpener(
      [](cv::VideoCapture& c, const CameraChoice&) { c.open(std::string(ORLENA_TEST_DATA) + "/tree.avi", cv::CAP_FFMPEG); });

  // Another photo over unsaved changes asks first: the answer is drawn, and
  // a cancelled question keeps the photo and its history.
  bool asked = false;
  QMessageBox::StandardButton answer = QMessageBox::Discard;
  MessageBoxRecorder boxes([&](QMessageBox* question) {
    asked = true;
    question->button(answer)->click();
  });
  auto drawAnswer = [&] {
    asked = false;
    answer = pick(2) ? QMessageBox::Discard : QMessageBox::Cancel;
  };
  auto replaced = [&] { return !(asked && answer == QMessageBox::Cancel); };
  Model model;
  int done = 0;
  Run([&] {
    auto* combo = qobject_cast<QComboBox*>(dlg.GetDlgItem(IDC_FILTER)->m_hWnd);
    auto* slider = qobject_cast<QSlider*>(dlg.GetDlgItem(IDC_BRUSH_SIZE)->m_hWnd);
    QElapsedTimer clock;
    clock.start();
    for (; done < kActions && clock.elapsed() < kTimeBoundMs; ++done) {
      const ImageState before = dlg.State();
      const bool photo = before.HasPhoto();
      const int action = pick(100);
      std::string name;
      if (action < 4 || !photo) {
        name = "open";
        drawAnswer();
        testing_support::ChooseFileInNextDialog(photos[pick(3)]);
        Click(IDC_OPEN);
        if (replaced()) model.Clear();
      } else if (action < 16) {
        name = "face orlena";
        Click(IDOK);
        model.Step(before);
      } else if (action < 32) {
        const int item = pick(combo->count());
        name = "filter " + std::to_string(item);
        combo->setCurrentIndex(item);
        emit combo->activated(item);
        model.Step(before);
      } else if (action < 38) {
        name = "oil paint";
        slider->setValue(1 + pick(3));
        Click(IDC_OIL_PAINT);
        model.Step(before);
      } else if (action < 44) {
        name = "mosaic";
        Click(IDC_MOSAIC);
      } else if (action < 54 && before.MosaicActive()) {
        name = "stroke";
        // Points on the view, which shows the whole picture.
        QWidget* view = dlg.View().Widget();
        const QPoint from(pick(view->width()), pick(view->height()));
        const QPoint to(pick(view->width()), pick(view->height()));
        SendMouse(view, QEvent::MouseButtonPress, from, Qt::LeftButton);
        SendMouse(view, QEvent::MouseMove, to, Qt::LeftButton);
        SendMouse(view, QEvent::MouseButtonRelease, to, Qt::LeftButton);
        model.Step(before);
      } else if (action < 70) {
        name = "undo";
        Keys(Qt::Key_Z, Qt::ControlModifier);
        const auto back = Model::Travel(model.undo, model.redo, before);
        ASSERT_TRUE(dlg.State() == (back ? Refitted(*back) : before)) << "after " << done << " actions: " << name;
      } else if (action < 82) {
        name = "redo";
        if (pick(2)) {
          Keys(Qt::Key_Y, Qt::ControlModifier);
        } else {
          Keys(Qt::Key_Z, Qt::ControlModifier | Qt::ShiftModifier);
        }
        const auto back = Model::Travel(model.redo, model.undo, before);
        ASSERT_TRUE(dlg.State() == (back ? Refitted(*back) : before)) << "after " << done << " actions: " << name;
      } else if (action < 88) {
        name = "save";
        // A camera picture asks for a name; this run keeps none.
        if (before.Path().empty()) testing_support::ChooseFileInNextDialog("");
        Click(IDC_SAVE);
      } else if (action < 94) {
        name = "resize";
        dlg.m_hWnd->showNormal();
        const QSize size = testing_support::SmallestSize(dlg.m_hWnd) + QSize{pick(700), pick(500)};
        dlg.m_hWnd->resize(size);
        ASSERT_TRUE(WaitUntil([&] { return dlg.m_hWnd->size() == size; }));
        // The refit is made in the background; the model's next step starts from it.
        ASSERT_TRUE(WaitUntil([&] { return !dlg.Refitting(); }, 60000));
      } else if (action < 96) {
        name = "camera picture";
        testing_support::WhenModal(dlg.m_cameraDlg, [&] {
          WaitUntil([&] { return !dlg.m_cameraDlg.m_matFrame.empty(); }, 5000);
          qobject_cast<QPushButton*>(dlg.m_cameraDlg.GetDlgItem(IDOK)->m_hWnd)->click();
        });
        drawAnswer();
        Click(IDC_CAMERA);
        if (replaced()) model.Clear();
      } else {
        name = "face swap";
        testing_support::ChooseFileInNextDialog(std::string(ORLENA_TEST_DATA) + "/mona.png");
        Click(IDC_FACE_SWAP);
        // The photo may have no face (a pattern, a filtered picture): then nothing changes.
        if (!(dlg.State() == before)) model.Step(before);
      }
      ASSERT_EQ(dlg.History().UndoSteps(), model.undo.size()) << "after " << done << " actions: " << name;
      ASSERT_EQ(dlg.History().RedoSteps(), model.redo.size()) << "after " << done << " actions: " << name;
      ASSERT_LE(dlg.History().Bytes(), EditHistory::kMaxBytes);
    }
  });
  std::cout << done << " random actions from seed " << seed << "\n";
  EXPECT_GE(done, 200) << "too few actions ran in the time";
  for (const std::string& text : boxes.texts) {
    EXPECT_EQ(text.find("not enough memory"), std::string::npos) << text;
    EXPECT_EQ(text.rfind("Could not ", 0), std::string::npos) << text;
  }
}
