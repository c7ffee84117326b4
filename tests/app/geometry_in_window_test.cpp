// "Rotate Left", "Rotate Right", "Flip" and "Crop" in the window: their
// keys, the crop tool over the picture at the fit and zoomed in, and what
// "Save" writes after them.
#include <QApplication>
#include <QPushButton>
#include <QTest>
#include <QWidget>

#include <opencv2/imgcodecs.hpp>
#include <opencv2/imgproc.hpp>

#include "app/resource.h"
#include "tests/app/main_window_fixture.h"
#include "tests/support/metadata_fixtures.h"
#include "tests/support/oriented_photos.h"

using testing_support::SendMouse;
using testing_support::WaitUntil;

namespace {

bool Same(const cv::Mat& a, const cv::Mat& b) {
  return a.size() == b.size() && a.type() == b.type() && cv::norm(a, b, cv::NORM_INF) == 0;
}

class GeometryTest : public MainWindowTest {
 protected:
  void Click(int id) { qobject_cast<QPushButton*>(dlg.GetDlgItem(id)->m_hWnd)->click(); }
  // A real key press to whatever has the focus.
  void Keys(Qt::Key key, Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
    QWidget* target = QApplication::focusWidget() ? QApplication::focusWidget() : dlg.m_hWnd;
    QTest::keyClick(target, key, modifiers);
  }
  void Activate() {
    dlg.m_hWnd->activateWindow();
    ASSERT_TRUE(WaitUntil([&] { return dlg.m_hWnd->isActiveWindow(); }));
  }
  QWidget* Overlay() { return dlg.Crop().Overlay(); }
};

}  // namespace

// On a 4000 x 3000 photo: Ctrl+R and Save write the photo turned clockwise,
// byte for byte, saying Orientation 1; a crop over the middle applied with
// Enter saves exactly that rectangle; undo brings the whole photo back.
TEST_F(GeometryTest, TurnCropAndUndoOnALargePhoto) {
  const cv::Mat photo = Pattern(4000, 3000);
  const std::string path = Path("large.png");
  testing_support::WritePhotoWithMetadata(path, photo, 1, {});
  Run([&] {
    OpenThroughDialog(path);
    Activate();
    Keys(Qt::Key_R, Qt::ControlModifier);
    EXPECT_EQ(dlg.State().SaveSize(), cv::Size(3000, 4000));
    const cv::Size area(dlg.m_rcPicture.Width(), dlg.m_rcPicture.Height());
    EXPECT_EQ(dlg.State().Working().size(), dlg.State().FittedSize(area)) << "the turned photo fitted again";
    dlg.OnSave();
    cv::Mat turned;
    cv::rotate(photo, turned, cv::ROTATE_90_CLOCKWISE);
    EXPECT_TRUE(Same(cv::imread(path, cv::IMREAD_COLOR | cv::IMREAD_IGNORE_ORIENTATION), turned));
    const std::vector<std::string> orientations = testing_support::OrientationsAsExiftoolReads(path);
    EXPECT_FALSE(orientations.empty()) << "the metadata is lost";
    for (const std::string& orientation : orientations) EXPECT_EQ(orientation, "1");

    Click(IDC_CROP);
    ASSERT_TRUE(dlg.Crop().Active());
    EXPECT_EQ(QApplication::focusWidget(), Overlay());
    const cv::Rect middle(1000, 1500, 1000, 1000);
    dlg.Crop().SetRect(middle);
    Keys(Qt::Key_Return);
    EXPECT_FALSE(dlg.Crop().Active());
    EXPECT_EQ(dlg.State().SaveSize(), middle.size());
    dlg.OnSave();
    EXPECT_TRUE(Same(cv::imread(path, cv::IMREAD_COLOR | cv::IMREAD_IGNORE_ORIENTATION), turned(middle)));

    Keys(Qt::Key_Z, Qt::ControlModifier);
    Keys(Qt::Key_Z, Qt::ControlModifier);
    EXPECT_EQ(dlg.State().SaveSize(), photo.size());
    dlg.OnSave();
    EXPECT_TRUE(Same(cv::imread(path), photo));
  });
}

// Every button and key is one step, undone and redone by the keys; Ctrl+Shift+R
// turns the other way, and Flip mirrors.
TEST_F(GeometryTest, TheButtonsAndKeysAreStepsOfTheHistory) {
  const cv::Mat photo = Pattern(300, 200);
  const std::string path = WritePhoto("photo.png", photo);
  const auto rotated = [](const cv::Mat& m, int code) {
    cv::Mat out;
    cv::rotate(m, out, code);
    return out;
  };
  cv::Mat mirrored;
  cv::flip(photo, mirrored, 1);
  Run([&] {
    OpenThroughDialog(path);
    Activate();
    const struct {
      const char* name;
      std::function<void()> act;
      cv::Mat saved;
    } steps[] = {
        {"Ctrl+Shift+R", [&] { Keys(Qt::Key_R, Qt::ControlModifier | Qt::ShiftModifier); },
         rotated(photo, cv::ROTATE_90_COUNTERCLOCKWISE)},
        {"Rotate Left", [&] { Click(IDC_ROTATE_LEFT); }, rotated(photo, cv::ROTATE_180)},
        {"Rotate Right", [&] { Click(IDC_ROTATE_RIGHT); }, rotated(photo, cv::ROTATE_90_COUNTERCLOCKWISE)},
        {"Flip", [&] { Click(IDC_FLIP); }, rotated(mirrored, cv::ROTATE_90_CLOCKWISE)},
    };
    for (const auto& step : steps) {
      SCOPED_TRACE(step.name);
      const std::size_t before = dlg.History().UndoSteps();
      step.act();
      EXPECT_EQ(dlg.History().UndoSteps(), before + 1);
      EXPECT_TRUE(Same(dlg.State().RenderForSave(), step.saved));
    }
    for (int i = 0; i < 4; ++i) Keys(Qt::Key_Z, Qt::ControlModifier);
    EXPECT_TRUE(Same(dlg.State().RenderForSave(), photo));
    for (int i = 0; i < 4; ++i) Keys(Qt::Key_Y, Qt::ControlModifier);
    EXPECT_TRUE(Same(dlg.State().RenderForSave(), steps[3].saved));
  });
}

// At 200 % the frame is dragged by its corner in view pixels, and what is
// saved is the photo's own pixels of the frame; Escape leaves the tool with
// nothing changed and the program still running.
TEST_F(GeometryTest, ACropAtTwoHundredPercentSavesThePhotosOwnRectangle) {
  const cv::Mat photo = Pattern(1600, 1200);
  const std::string path = WritePhoto("big.png", photo);
  Run([&] {
    OpenThroughDialog(path);
    Activate();
    QWidget* crop = dlg.GetDlgItem(IDC_CROP)->m_hWnd;
    crop->setFocus(Qt::TabFocusReason);
    Keys(Qt::Key_Space);  // "Crop" from the keyboard
    ASSERT_TRUE(dlg.Crop().Active());
    Keys(Qt::Key_Escape);
    EXPECT_FALSE(dlg.Crop().Active());
    EXPECT_EQ(QApplication::focusWidget(), crop) << "the keyboard goes back to the button";
    EXPECT_TRUE(dlg.m_hWnd->isVisible());
    EXPECT_EQ(dlg.History().UndoSteps(), 0u);

    dlg.OnZoom200();
    Click(IDC_CROP);
    ASSERT_TRUE(dlg.Crop().Active());
    const PhotoOnView mapping = dlg.ViewGeometry().OnView();
    const auto photoAt = [&](int x, int y) {
      const cv::Point2d p = mapping.ToPhoto({double(x), double(y)});
      return cv::Point(cvRound(p.x), cvRound(p.y));
    };
    dlg.Crop().SetRect(cv::Rect(photoAt(40, 40), photoAt(240, 140)));
    SendMouse(Overlay(), QEvent::MouseButtonPress, QPoint(240, 140), Qt::LeftButton);
    SendMouse(Overlay(), QEvent::MouseMove, QPoint(340, 240), Qt::LeftButton);
    SendMouse(Overlay(), QEvent::MouseButtonRelease, QPoint(340, 240), Qt::LeftButton);
    const cv::Rect frame = dlg.Crop().Rect();
    EXPECT_EQ(frame.tl(), photoAt(40, 40));
    EXPECT_LE(cv::norm(frame.br() - photoAt(340, 240)), 1.5) << frame;
    EXPECT_NEAR(frame.width, 150, 1);  // 300 view pixels at 200 %
    Keys(Qt::Key_Enter);
    EXPECT_EQ(dlg.State().SaveSize(), frame.size());
    dlg.OnSave();
    EXPECT_TRUE(Same(cv::imread(path), photo(frame)));
  });
}
