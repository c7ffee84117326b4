// The zoom of the main window: the photo's own pixels at 100 % and above,
// the fit as it always was, moving about the zoomed photo, the mosaic brush
// at any zoom, and the keys.
#include <QApplication>
#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QWheelEvent>
#include <cmath>
#include <opencv2/imgcodecs.hpp>

#include "app/main_dialog_template.h"
#include "app/resource.h"
#include "platform/zoom_badge.h"
#include "tests/app/main_window_fixture.h"
#include "tests/support/accessibility_tree.h"

using testing_support::SendMouse;
using testing_support::WaitUntil;

namespace {

// Renders are waited for, however slow the machine.
constexpr int kRenderWaitMs = 60000;

bool Same(const cv::Mat& a, const cv::Mat& b) {
  return a.size() == b.size() && a.type() == b.type() && cv::norm(a, b, cv::NORM_INF) == 0;
}

std::string TemplateDescription() {
  for (const auto& control : MainDialogTemplate().controls)
    if (control.id == IDC_PICTURE) return control.description;
  return "";
}

class ZoomTest : public MainWindowTest {
 protected:
  // A real key press to whatever has the focus.
  void Keys(Qt::Key key, Qt::KeyboardModifiers modifiers = Qt::ControlModifier) {
    QWidget* target = QApplication::focusWidget() ? QApplication::focusWidget() : dlg.m_hWnd;
    QTest::keyClick(target, key, modifiers);
  }
  CWnd& Picture() { return *dlg.GetDlgItem(IDC_PICTURE); }
  std::string Description() { return testing_support::SpokenFor(Picture().m_hWnd).description; }
  void OpenPattern() { OpenThroughDialog(WritePhoto("big.png", Pattern(1600, 1200))); }
  // Focus goes only to the active window.
  void Activate() {
    dlg.m_hWnd->activateWindow();
    ASSERT_TRUE(WaitUntil([&] { return dlg.m_hWnd->isActiveWindow(); }));
  }
  bool WaitForFullSize() { return WaitUntil([&] { return dlg.ShowsFullSize(); }, kRenderWaitMs); }
};

struct Edit {
  const char* name;
  std::function<void(COrlenaDlg&)> apply;
};

const Edit kEdits[] = {
    {"Nostalgic",
     [](COrlenaDlg& dlg) {
       qobject_cast<QComboBox*>(dlg.GetDlgItem(IDC_FILTER)->m_hWnd)->setCurrentIndex(3);
       dlg.OnFilterSelChange();
     }},
    {"FaceOrlena", [](COrlenaDlg& dlg) { qobject_cast<QPushButton*>(dlg.GetDlgItem(IDOK)->m_hWnd)->click(); }},
};

}  // namespace

// At 100 % the view shows, pixel for pixel, what "Save" writes at the same
// place; Ctrl+0 then puts back the fitted picture, byte for byte, where it
// was. The zoom is named over the picture for a moment and is the picture's
// description meanwhile.
TEST_F(ZoomTest, AtOneHundredPercentTheViewShowsWhatSaveWrites) {
  for (const Edit& edit : kEdits) {
    SCOPED_TRACE(edit.name);
    const std::string path = WritePhoto(std::string(edit.name) + ".png", Pattern(1600, 1200));
    Run([&] {
      OpenThroughDialog(path);
      edit.apply(dlg);
      ASSERT_LT(dlg.State().Working().cols, 1600) << "the photo must be fitted for this test";
      const cv::Mat fitted = dlg.View().Shown().clone();
      CRect fittedPlace;
      Picture().GetWindowRect(&fittedPlace);

      Keys(Qt::Key_1);
      EXPECT_EQ(dlg.CurrentZoom().Percent(), 100);
      EXPECT_EQ(ZoomBadge::Shown(Picture()), "100 %");
      EXPECT_EQ(Description(), TemplateDescription() + " Shown at 100 %.");
      ASSERT_TRUE(WaitForFullSize());
      const cv::Mat shown = dlg.View().Shown().clone();
      const ZoomedView view = dlg.ViewGeometry();
      CRect zoomedPlace;
      Picture().GetClientRect(&zoomedPlace);
      EXPECT_EQ(cv::Size(zoomedPlace.Width(), zoomedPlace.Height()), shown.size()) << "drawn one to one";
      EXPECT_GT(shown.cols, fitted.cols) << "the area holds more than the fitted picture";

      dlg.OnSave();
      const cv::Mat saved = cv::imread(path);
      ASSERT_EQ(saved.size(), cv::Size(1600, 1200));
      EXPECT_TRUE(Same(shown, saved(cv::Rect(view.pan, shown.size()))));

      EXPECT_TRUE(WaitUntil([&] { return ZoomBadge::Shown(Picture()).empty(); })) << "the name goes again";

      Keys(Qt::Key_0);
      EXPECT_TRUE(dlg.CurrentZoom().IsFit());
      EXPECT_TRUE(Same(dlg.View().Shown(), fitted));
      CRect refitted;
      Picture().GetWindowRect(&refitted);
      EXPECT_EQ(refitted, fittedPlace);
      EXPECT_EQ(Description(), TemplateDescription());
    });
  }
}

// A drag moves the photo with the pointer, by as much as it moved; the
// wheel moves it down, Shift+wheel across, and the arrow keys while the
// picture area has the focus, which it takes only while zoomed in (or
// while the brush is on).
TEST_F(ZoomTest, ADragMovesThePhotoByAsMuchAsThePointer) {
  Run([&] {
    OpenPattern();
    Activate();
    EXPECT_EQ(Picture().m_hWnd->focusPolicy(), Qt::NoFocus) << "at the fit, as ever";
    Keys(Qt::Key_2);
    ASSERT_TRUE(WaitForFullSize());
    const cv::Point before = dlg.ViewGeometry().pan;
    const cv::Mat shownBefore = dlg.View().Shown().clone();
    ASSERT_GT(before.x, 40);
    ASSERT_GT(before.y, 40);

    QWidget* view = dlg.View().Widget();
    SendMouse(view, QEvent::MouseButtonPress, QPoint(200, 150), Qt::LeftButton);
    SendMouse(view, QEvent::MouseMove, QPoint(190, 140), Qt::LeftButton);
    SendMouse(view, QEvent::MouseMove, QPoint(170, 130), Qt::LeftButton);
    SendMouse(view, QEvent::MouseButtonRelease, QPoint(170, 130), Qt::LeftButton);
    EXPECT_EQ(dlg.ViewGeometry().pan, before + cv::Point(30, 20));
    const cv::Mat shownAfter = dlg.View().Shown();
    ASSERT_EQ(shownAfter.size(), shownBefore.size());
    const cv::Rect overlap(0, 0, shownBefore.cols - 30, shownBefore.rows - 20);
    EXPECT_TRUE(Same(shownAfter(overlap), shownBefore(overlap + cv::Point(30, 20))));

    const cv::Point dragged = dlg.ViewGeometry().pan;
    auto wheel = [&](Qt::KeyboardModifiers modifiers) {
      QWheelEvent event(QPointF(100, 100), QPointF(view->mapToGlobal(QPoint(100, 100))), QPoint(), QPoint(0, -120),
                        Qt::NoButton, modifiers, Qt::NoScrollPhase, false);
      QApplication::sendEvent(view, &event);
    };
    wheel(Qt::NoModifier);
    EXPECT_EQ(dlg.ViewGeometry().pan.x, dragged.x);
    EXPECT_GT(dlg.ViewGeometry().pan.y, dragged.y) << "the wheel turned towards the user shows more below";
    wheel(Qt::ShiftModifier);
    EXPECT_GT(dlg.ViewGeometry().pan.x, dragged.x) << "Shift+wheel: more to the right";

    Picture().m_hWnd->setFocus();
    ASSERT_TRUE(Picture().m_hWnd->hasFocus()) << "zoomed in, the area takes the focus";
    const cv::Point keyed = dlg.ViewGeometry().pan;
    QTest::keyClick(Picture().m_hWnd, Qt::Key_Left);
    QTest::keyClick(Picture().m_hWnd, Qt::Key_Up);
    EXPECT_LT(dlg.ViewGeometry().pan.x, keyed.x);
    EXPECT_LT(dlg.ViewGeometry().pan.y, keyed.y);

    Keys(Qt::Key_0);
    EXPECT_EQ(Picture().m_hWnd->focusPolicy(), Qt::NoFocus) << "fitted again: nothing to move";
  });
}

// A pan within what was rendered shows the photo's own pixels at once; one
// beyond it shows the enlarged preview until the part in view is made,
// which is then what "Save" writes there.
TEST_F(ZoomTest, APanShowsWhatSaveWritesWhereverItGoes) {
  const std::string path = WritePhoto("pan.png", Pattern(1600, 1200));
  Run([&] {
    OpenThroughDialog(path);
    kEdits[1].apply(dlg);  // "Face Orlena", carried
    Keys(Qt::Key_1);
    ASSERT_TRUE(WaitForFullSize());
    dlg.OnSave();
    const cv::Mat saved = cv::imread(path);
    QWidget* view = dlg.View().Widget();
    const auto drag = [&](QPoint from, QPoint to) {
      SendMouse(view, QEvent::MouseButtonPress, from, Qt::LeftButton);
      SendMouse(view, QEvent::MouseMove, to, Qt::LeftButton);
      SendMouse(view, QEvent::MouseButtonRelease, to, Qt::LeftButton);
    };
    const auto showsSaved = [&] {
      const cv::Mat shown = dlg.View().Shown();
      return Same(shown, saved(cv::Rect(dlg.ViewGeometry().pan, shown.size())));
    };
    drag(QPoint(60, 50), QPoint(20, 20));
    EXPECT_TRUE(dlg.ShowsFullSize()) << "a few pixels: rendered already";
    EXPECT_TRUE(showsSaved());
    // To the far corner, well beyond the margin rendered.
    const cv::Point before = dlg.ViewGeometry().pan;
    for (int i = 0; i < 4; ++i) drag(QPoint(700, 500), QPoint(0, 0));
    ASSERT_NE(dlg.ViewGeometry().pan, before);
    ASSERT_TRUE(WaitForFullSize());
    EXPECT_TRUE(showsSaved());
  });
}

// The brush paints in the fitted picture's pixels, whatever the zoom: a
// stroke over the same place of the photo at 200 % paints the same squares
// as at the fit. The view point over a fitted pixel is worked out from the
// zoom alone: the zoomed photo is twice the photo's size.
TEST_F(ZoomTest, AStrokeAtTwoHundredPercentLandsWhereItDoesAtTheFit) {
  Run([&] {
    OpenPattern();
    dlg.OnMosaic();
    const cv::Size fitted = dlg.State().Working().size();
    const cv::Point from(fitted.width / 2 - 12, fitted.height / 2 - 7);
    const cv::Point to(fitted.width / 2 + 15, fitted.height / 2 + 9);
    QWidget* view = dlg.View().Widget();
    auto stroke = [&](const std::function<QPoint(cv::Point)>& onView) {
      SendMouse(view, QEvent::MouseButtonPress, onView(from), Qt::LeftButton);
      SendMouse(view, QEvent::MouseMove, onView(to), Qt::LeftButton);
      SendMouse(view, QEvent::MouseButtonRelease, onView(to), Qt::LeftButton);
    };
    stroke([](cv::Point p) { return QPoint(p.x, p.y); });
    const cv::Mat atFit = dlg.State().Working().clone();
    ASSERT_NE(dlg.Mosaic(), nullptr);
    ASSERT_FALSE(Same(atFit, dlg.Mosaic()->Source())) << "the stroke painted";
    dlg.OnUndo();
    ASSERT_TRUE(dlg.State().MosaicActive());

    Keys(Qt::Key_2);
    const cv::Point pan = dlg.ViewGeometry().pan;
    const double across = 3200.0 / fitted.width;
    const double down = 2400.0 / fitted.height;
    // The middle of the zoomed block that shows the fitted pixel.
    stroke([&](cv::Point p) {
      return QPoint(static_cast<int>((p.x + 0.5) * across) - pan.x, static_cast<int>((p.y + 0.5) * down) - pan.y);
    });
    EXPECT_TRUE(Same(dlg.State().Working(), atFit));
  });
}

// The zoom keys work wherever the focus is, the "Filter:" list's text field
// too, which types none of them; Ctrl+plus comes as Ctrl+Shift+= on most
// layouts, and Ctrl+wheel over the picture steps as Ctrl+plus and minus do.
TEST_F(ZoomTest, TheZoomKeysWorkFromTheFilterListsTextField) {
  Run([&] {
    OpenPattern();
    Activate();
    auto* combo = qobject_cast<QComboBox*>(dlg.GetDlgItem(IDC_FILTER)->m_hWnd);
    combo->lineEdit()->setFocus();
    ASSERT_TRUE(combo->lineEdit()->hasFocus());
    struct Step {
      Qt::Key key;
      Qt::KeyboardModifiers modifiers;
      int percent;  // 0 for the fit
    };
    const Step steps[] = {
        {Qt::Key_1, Qt::ControlModifier, 100},
        {Qt::Key_Plus, Qt::ControlModifier | Qt::ShiftModifier, 150},
        {Qt::Key_Equal, Qt::ControlModifier, 200},
        {Qt::Key_Plus, Qt::ControlModifier | Qt::KeypadModifier, 300},
        {Qt::Key_Minus, Qt::ControlModifier, 200},
        {Qt::Key_0, Qt::ControlModifier, 0},
        {Qt::Key_2, Qt::ControlModifier, 200},
    };
    for (const Step& step : steps) {
      QTest::keyClick(combo->lineEdit(), step.key, step.modifiers);
      EXPECT_EQ(dlg.CurrentZoom().Percent(), step.percent) << step.key;
      EXPECT_TRUE(combo->lineEdit()->hasFocus());
    }
    EXPECT_EQ(combo->currentText().toStdString(), "None");

    QWidget* view = dlg.View().Widget();
    QWheelEvent wheel(QPointF(50, 50), QPointF(view->mapToGlobal(QPoint(50, 50))), QPoint(), QPoint(0, 120), Qt::NoButton,
                      Qt::ControlModifier, Qt::NoScrollPhase, false);
    QApplication::sendEvent(view, &wheel);
    EXPECT_EQ(dlg.CurrentZoom().Percent(), 300);
  });
}

// The ladder: 25 % to 800 % with the fit as a rung of its own.
TEST(ZoomLadder, StepsThroughTheRungsWithTheFitAmongThem) {
  struct Case {
    Zoom from;
    double fit;
    bool in;
    Zoom to;
  };
  const Case cases[] = {
      {Zoom::Fit(), 0.42, true, Zoom::Percent(50)},   {Zoom::Fit(), 0.42, false, Zoom::Percent(33)},
      {Zoom::Percent(33), 0.42, true, Zoom::Fit()},    {Zoom::Percent(50), 0.42, false, Zoom::Fit()},
      {Zoom::Fit(), 1.0, true, Zoom::Percent(150)},    {Zoom::Percent(67), 1.0, true, Zoom::Fit()},
      {Zoom::Percent(800), 0.42, true, Zoom::Percent(800)}, {Zoom::Percent(25), 0.42, false, Zoom::Percent(25)},
      {Zoom::Fit(), 0.1, false, Zoom::Fit()},          {Zoom::Percent(25), 0.1, false, Zoom::Fit()},
  };
  for (const Case& c : cases) {
    const Zoom got = c.in ? c.from.In(c.fit) : c.from.Out(c.fit);
    EXPECT_EQ(got, c.to) << c.from.Name(c.fit) << (c.in ? " in" : " out") << " gave " << got.Name(c.fit);
  }
  EXPECT_EQ(Zoom::Fit().Name(0.42), "Fit (42 %)");
  EXPECT_EQ(Zoom::Percent(200).Name(0.42), "200 %");
}

// The crop frame's mapping of the view agrees with the mosaic brush's: the
// photo point under a view pixel lies in the fitted pixel the brush paints,
// at the fit and at 200 % moved over the photo.
TEST(ZoomedViewOnView, MapsTheViewOntoThePhotoAsTheBrushDoes) {
  const ZoomedView views[] = {
      {{4000, 3000}, {1171, 878}, {1171, 878}, 1171 / 4000.0, {0, 0}},
      {{4000, 3000}, {1171, 878}, {1171, 878}, 2.0, {5000, 3000}},
      {{333, 777}, {100, 233}, {300, 300}, 1.5, {20, 700}},
  };
  for (const ZoomedView& view : views) {
    const PhotoOnView onView = view.OnView();
    for (const cv::Point p : {cv::Point(0, 0), cv::Point(17, 93), cv::Point(299, 250), cv::Point(-5, 12)}) {
      const cv::Point2d photo = onView.ToPhoto(p);
      const cv::Point fitted(static_cast<int>(std::floor(photo.x * view.fitted.width / view.photo.width + 1e-9)),
                             static_cast<int>(std::floor(photo.y * view.fitted.height / view.photo.height + 1e-9)));
      EXPECT_EQ(fitted, view.ToFitted(p)) << "view " << view.scale << " at " << p;
      const cv::Point2d back = onView.ToView(photo);
      EXPECT_NEAR(back.x, p.x, 1e-9);
      EXPECT_NEAR(back.y, p.y, 1e-9);
    }
    // The photo's far corner is the zoomed picture's.
    const cv::Point2d corner = onView.ToView(cv::Point2d(view.photo.width, view.photo.height)) + cv::Point2d(view.pan);
    EXPECT_NEAR(corner.x, view.Zoomed().width, 1e-9);
    EXPECT_NEAR(corner.y, view.Zoomed().height, 1e-9);
  }
}

// A part of the photo shows as the whole shows it where the part reaches:
// all of the view when the part holds ShownOfPhoto, the pixels it holds
// when it holds some, enlarged or shrunk, at the photo's edges too.
TEST(ShowZoomedPart, ShowsThePartAsTheWholeShowsIt) {
  cv::Mat photo(301, 437, CV_8UC3);
  cv::randu(photo, cv::Scalar::all(0), cv::Scalar::all(256));
  const cv::Size photoSize = photo.size();
  const ZoomedView views[] = {
      {photoSize, {146, 100}, {120, 90}, 1.0, {0, 0}},     {photoSize, {146, 100}, {120, 90}, 1.0, {317, 211}},
      {photoSize, {146, 100}, {200, 150}, 3.0, {555, 402}}, {photoSize, {146, 100}, {90, 70}, 1.5, {10000, 0}},
      {photoSize, {146, 100}, {200, 150}, 0.67, {37, 51}},  {photoSize, {146, 100}, {500, 400}, 2.0, {0, 0}},
  };
  for (ZoomedView view : views) {
    SCOPED_TRACE(::testing::PrintToString(view.scale) + " at " + ::testing::PrintToString(view.pan));
    view.pan = view.Clamped(view.pan);  // as the window keeps it
    const cv::Mat whole = ShowZoomed(photo, view);
    const cv::Rect shown = view.ShownOfPhoto();
    const cv::Rect held = cv::Rect(shown.x - 3, shown.y - 2, shown.width + 7, shown.height + 5) &
                          cv::Rect(cv::Point(), photoSize);
    cv::Mat all(whole.size(), whole.type(), cv::Scalar::all(0));
    EXPECT_TRUE(ShowZoomedPart(photo(held), held.tl(), view, all));
    EXPECT_TRUE(Same(all, whole));

    // The left half of what is shown: only the pixels it holds.
    const cv::Rect half(shown.x, shown.y, std::max(1, shown.width / 2), shown.height);
    cv::Mat some(whole.size(), whole.type(), cv::Scalar::all(0));
    EXPECT_FALSE(ShowZoomedPart(photo(half), half.tl(), view, some));
    if (view.scale < 1) continue;  // averaged down: none of them
    const PhotoOnView onView = view.OnView();
    int painted = 0;
    for (int y = 0; y < some.rows; ++y)
      for (int x = 0; x < some.cols; ++x) {
        const cv::Point2d at = onView.ToPhoto(cv::Point(x, y)) + cv::Point2d(0.25, 0.25) / view.scale;
        const bool inside = half.contains(cv::Point(static_cast<int>(at.x), static_cast<int>(at.y)));
        if (inside) ++painted;
        EXPECT_EQ(some.at<cv::Vec3b>(y, x), inside ? whole.at<cv::Vec3b>(y, x) : cv::Vec3b()) << x << ", " << y;
        if (HasFailure()) return;
      }
    EXPECT_GT(painted, 0);
  }
}
