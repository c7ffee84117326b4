// The effect buttons, the filter list and the mosaic brush as the user
// drives them in the main window.
#include <QComboBox>
#include <QFileDialog>
#include <QPushButton>
#include <QSlider>
#include <opencv2/imgcodecs.hpp>

#include "app/resource.h"
#include "effect_table/face_landmarks_effect.h"
#include "effect_table/skin_only.h"
#include "effects/filters.h"
#include "effects/mosaic.h"
#include "effects/oil_paint.h"
#include "effects/smooth_skin.h"
#include "platform/cursor.h"
#include "platform/image_view.h"
#include "tests/app/main_window_fixture.h"
#include "tests/effects/effect_test_images.h"

using testing_support::AcceptNextMessageBox;
using testing_support::ChooseFileInNextDialog;
using testing_support::MessageBoxRecorder;
using testing_support::SendMouse;

namespace {

double Diff(const cv::Mat& a, const cv::Mat& b) {
  return a.size() == b.size() && a.type() == b.type() ? cv::norm(a, b, cv::NORM_INF) : 1e9;
}

class EffectsInWindowTest : public MainWindowTest {
 protected:
  void Choose(int index) {
    qobject_cast<QComboBox*>(dlg.GetDlgItem(IDC_FILTER)->m_hWnd)->setCurrentIndex(index);
    dlg.OnFilterSelChange();
  }
  void Click(int id) { qobject_cast<QPushButton*>(dlg.GetDlgItem(id)->m_hWnd)->click(); }
};

}  // namespace

TEST_F(EffectsInWindowTest, FiltersStartFromTheFittedPhotoEveryTime) {
  const std::string path = WritePhoto("photo.png", Pattern(300, 200));
  std::vector<CursorShape> cursors;
  SetCursorObserver([&](CursorShape c) { cursors.push_back(c); });
  Run([&] {
    OpenThroughDialog(path);
    const cv::Mat base = dlg.State().FilterBase().clone();
    Choose(1);  // "Lomo"
    Choose(2);  // then "Sketch": as if "Sketch" alone
    EXPECT_EQ(Diff(dlg.State().Working(), fx::Sketch(base)), 0);
    EXPECT_EQ(dlg.State().Working().channels(), 1);
    Click(IDOK);  // smoothing keeps the grey image grey
    EXPECT_EQ(dlg.State().Working().channels(), 1);
    Choose(0);  // "None" brings the fitted photo back
    EXPECT_EQ(Diff(dlg.State().Working(), base), 0);
    EXPECT_EQ(Diff(dlg.State().FilterBase(), base), 0);
  });
  SetCursorObserver(nullptr);
  // Opening the photo, then each choice in the list.
  const std::vector<CursorShape> expected = {CursorShape::Wait, CursorShape::Arrow, CursorShape::Wait,
                                             CursorShape::Arrow, CursorShape::Wait, CursorShape::Arrow,
                                             CursorShape::Wait, CursorShape::Arrow};
  EXPECT_EQ(cursors, expected);
}

TEST_F(EffectsInWindowTest, FaceOrlenaSmoothsAgainAtEveryPress) {
  const std::string path = WritePhoto("photo.png", Pattern(200, 150));
  Run([&] {
    OpenThroughDialog(path);
    cv::Mat once = dlg.State().FilterBase().clone();
    fx::SmoothSkin(once);
    Click(IDOK);
    EXPECT_EQ(Diff(dlg.State().Working(), once), 0);
    Click(IDOK);
    EXPECT_GT(Diff(dlg.State().Working(), once), 0);
    EXPECT_EQ(dlg.State().SaveSize().width, 200);  // nothing else changes
  });
}

TEST_F(EffectsInWindowTest, OilPaintReadsTheSliderAndTheFilterBase) {
  const std::string path = WritePhoto("photo.png", Pattern(120, 90));
  std::string text;
  Run([&] {
    AcceptNextMessageBox(&text);
    Click(IDC_OIL_PAINT);  // no photo yet
    OpenThroughDialog(path);
    const cv::Mat base = dlg.State().FilterBase().clone();
    Click(IDOK);  // effects before are not carried in
    qobject_cast<QSlider*>(dlg.GetDlgItem(IDC_BRUSH_SIZE)->m_hWnd)->setValue(5);
    Click(IDC_OIL_PAINT);
    EXPECT_EQ(Diff(dlg.State().Working(), fx::OilPaint(base, 5)), 0);
    const cv::Mat first = dlg.State().Working().clone();
    Click(IDC_OIL_PAINT);
    EXPECT_EQ(Diff(dlg.State().Working(), first), 0);
    EXPECT_EQ(Diff(dlg.State().FilterBase(), base), 0);
  });
  EXPECT_EQ(text, "Please Open an image file!");
}

TEST_F(EffectsInWindowTest, TheMosaicBrushPaintsWhereTheMouseDrags) {
  const std::string path = WritePhoto("photo.png", Pattern(200, 120));
  Run([&] {
    OpenThroughDialog(path);
    Click(IDC_MOSAIC);
    EXPECT_TRUE(dlg.State().MosaicActive());
    cv::Mat tiles;
    fx::MakeMosaic(dlg.State().FilterBase(), tiles, 20);

    QWidget* view = dlg.View().Widget();
    ASSERT_NE(view, nullptr);
    ASSERT_EQ(view->size(), QSize(200, 120));  // the image at 1:1
    const cv::Mat photo = dlg.State().FilterBase();

    // A stroke at x = 0 paints a 20-wide rectangle from the tiles.
    SendMouse(view, QEvent::MouseButtonPress, QPoint(0, 60), Qt::LeftButton);
    EXPECT_EQ(Diff(dlg.State().Working()(cv::Rect(0, 40, 20, 40)), tiles(cv::Rect(0, 40, 20, 40))), 0);
    EXPECT_EQ(Diff(dlg.State().Working()(cv::Rect(20, 40, 20, 40)), photo(cv::Rect(20, 40, 20, 40))), 0);
    // Moves paint while the button is held...
    SendMouse(view, QEvent::MouseMove, QPoint(100, 60), Qt::LeftButton);
    EXPECT_EQ(Diff(dlg.State().Working()(cv::Rect(80, 40, 40, 40)), tiles(cv::Rect(80, 40, 40, 40))), 0);
    SendMouse(view, QEvent::MouseButtonRelease, QPoint(100, 60), Qt::LeftButton);
    // ...and not after the release.
    SendMouse(view, QEvent::MouseMove, QPoint(160, 20));
    EXPECT_EQ(Diff(dlg.State().Working()(cv::Rect(140, 0, 40, 40)), photo(cv::Rect(140, 0, 40, 40))), 0);
    // The right edge (x equal to the column count) is accepted.
    SendMouse(view, QEvent::MouseButtonPress, QPoint(200, 60), Qt::LeftButton);
    SendMouse(view, QEvent::MouseButtonRelease, QPoint(200, 60), Qt::LeftButton);
    EXPECT_EQ(Diff(dlg.State().Working()(cv::Rect(180, 40, 20, 40)), tiles(cv::Rect(180, 40, 20, 40))), 0);

    // "Face Orlena" afterwards smooths the canvas too.
    Click(IDOK);
    EXPECT_TRUE(dlg.State().MosaicActive());
    const cv::Mat strokes = dlg.State().Working().clone();
    dlg.OnSave();
    EXPECT_LT(Diff(cv::imread(path), strokes), 1);  // PNG keeps the strokes exactly

    // Whatever gives the photo new pixels ends the brush, so no stroke is
    // painted where "Save" would not find it: the save itself, a filter.
    const std::function<void()> renewals[] = {[&] { dlg.OnSave(); }, [&] { Choose(0); }};
    for (const auto& renew : renewals) {
      Click(IDC_MOSAIC);
      renew();
      const cv::Mat after = dlg.State().Working().clone();
      SendMouse(view, QEvent::MouseButtonPress, QPoint(50, 50), Qt::LeftButton);
      SendMouse(view, QEvent::MouseButtonRelease, QPoint(50, 50), Qt::LeftButton);
      EXPECT_EQ(Diff(dlg.State().Working(), after), 0);
      EXPECT_FALSE(dlg.State().MosaicActive());
    }
  });
}

// A fast drag: its mouse events lie 50 pixels apart, and the brush paints
// the whole way between them, over the picture and up to its edge when the
// drag leaves it; away from the way, the photo stays as it was.
TEST_F(EffectsInWindowTest, AFastDragLeavesNoGapBetweenItsEvents) {
  const std::string path = WritePhoto("photo.png", Pattern(200, 120));
  Run([&] {
    OpenThroughDialog(path);
    Click(IDC_MOSAIC);
    cv::Mat tiles;
    fx::MakeMosaic(dlg.State().FilterBase(), tiles, fx::kMosaicCellSize);
    cv::Mat photo = dlg.State().FilterBase().clone();
    QWidget* view = dlg.View().Widget();
    ASSERT_EQ(view->size(), QSize(200, 120));  // the image at 1:1

    // Where the brush surely went, and as far as it may reach.
    auto expectPainted = [&](const std::vector<cv::Point>& way, const char* what) {
      const cv::Size size = photo.size();
      const cv::Mat sure = fxtest::NearPath(size, way, fx::kMosaicBrushHalfWidth - 1);
      const cv::Mat reach = fxtest::NearPath(size, way, fx::kMosaicBrushHalfWidth + 1);
      EXPECT_EQ(cv::countNonZero(sure & fxtest::DifferingPixels(dlg.State().Working(), tiles)), 0) << what << ": pixels left out";
      EXPECT_EQ(cv::countNonZero(~reach & fxtest::DifferingPixels(dlg.State().Working(), photo)), 0) << what << ": pixels off the way";
    };

    const std::vector<cv::Point> slant = {{10, 10}, {60, 40}, {110, 70}, {160, 100}};
    SendMouse(view, QEvent::MouseButtonPress, QPoint(slant[0].x, slant[0].y), Qt::LeftButton);
    for (std::size_t i = 1; i < slant.size(); ++i)
      SendMouse(view, QEvent::MouseMove, QPoint(slant[i].x, slant[i].y), Qt::LeftButton);
    SendMouse(view, QEvent::MouseButtonRelease, QPoint(slant.back().x, slant.back().y), Qt::LeftButton);
    expectPainted(slant, "a slanting drag");

    // Then off the right edge, in one move.
    Click(IDC_MOSAIC);  // afresh, on the picture with the first stroke
    fx::MakeMosaic(dlg.State().Working(), tiles, fx::kMosaicCellSize);
    photo = dlg.State().Working().clone();
    SendMouse(view, QEvent::MouseButtonPress, QPoint(140, 20), Qt::LeftButton);
    SendMouse(view, QEvent::MouseMove, QPoint(290, 20), Qt::LeftButton);
    SendMouse(view, QEvent::MouseMove, QPoint(150, 20), Qt::LeftButton);
    SendMouse(view, QEvent::MouseButtonRelease, QPoint(150, 20), Qt::LeftButton);
    expectPainted({{140, 20}, {200, 20}}, "a drag off the edge");
  });
}

// "Skin only" smooths the face's skin as one step and keeps the eyes; a
// photo without a face is refused in the face swap's words.
TEST_F(EffectsInWindowTest, SkinOnlySmoothsTheFaceAndRefusesAPhotoWithout) {
  const std::string data = ORLENA_TEST_DATA;
  MessageBoxRecorder boxes;
  Run([&] {
    Click(IDC_SKIN_ONLY);  // no photo
    OpenThroughDialog(data + "/baboon.jpg");
    const cv::Mat baboon = dlg.State().Working().clone();
    Click(IDC_SKIN_ONLY);
    EXPECT_EQ(Diff(dlg.State().Working(), baboon), 0);
    EXPECT_FALSE(dlg.History().CanUndo());

    OpenThroughDialog(data + "/mona.png");
    const cv::Mat before = dlg.State().Working().clone();
    Click(IDC_SKIN_ONLY);
    const cv::Mat after = dlg.State().Working().clone();
    EXPECT_EQ(fxtest::FirstDifference(after, fx::SmoothedSkinOnly(before, fx::LandmarksOrRefusal(before))), "");
    EXPECT_GT(Diff(after, before), 0);
    ASSERT_TRUE(dlg.History().CanUndo());
    dlg.OnUndo();
    EXPECT_EQ(Diff(dlg.State().Working(), before), 0);
  });
  const std::vector<std::string> expected = {"Please Open an image file!",
                                             "Please open a photo which has a face!"};
  EXPECT_EQ(boxes.texts, expected);
}

TEST_F(EffectsInWindowTest, FaceSwapBlendsTheDonorAndExplainsEveryRefusal) {
  const std::string data = ORLENA_TEST_DATA;
  MessageBoxRecorder boxes;
  bool fileDialogShown = false;
  Run([&] {
    {
      testing_support::ModalAnswerer<QFileDialog> watch([&](QFileDialog* d) {
        fileDialogShown = true;
        d->reject();
      });
      Click(IDC_FACE_SWAP);  // no photo: a message and no file dialog
    }
    OpenThroughDialog(data + "/astronaut.png");
    const cv::Mat before = dlg.State().Working().clone();
    const cv::Mat base = dlg.State().FilterBase().clone();

    ChooseFileInNextDialog("");  // cancelled
    Click(IDC_FACE_SWAP);
    EXPECT_EQ(Diff(dlg.State().Working(), before), 0);

    ChooseFileInNextDialog(data + "/baboon.jpg");  // no face
    Click(IDC_FACE_SWAP);
    EXPECT_EQ(Diff(dlg.State().Working(), before), 0);

    ChooseFileInNextDialog(data + "/mona.png");
    Click(IDC_FACE_SWAP);
    EXPECT_EQ(dlg.State().Working().size(), before.size());
    EXPECT_EQ(dlg.State().Working().type(), CV_8UC3);
    EXPECT_GT(Diff(dlg.State().Working(), before), 0);
    EXPECT_EQ(Diff(dlg.State().FilterBase(), base), 0);
  });
  EXPECT_FALSE(fileDialogShown);
  const std::vector<std::string> expected = {"Please Open an image file!",
                                             "Please open a photo which has a face!"};
  EXPECT_EQ(boxes.texts, expected);
}
