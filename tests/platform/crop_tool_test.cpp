// The crop tool over a view, driven by real key and mouse events: the frame
// stays on the photo's pixels at the fit and at 200 %, the outside is
// darkened, and Enter hands over the rectangle in the photo's pixels.
#include "platform/crop_tool.h"

#include <gtest/gtest.h>

#include <QAccessible>
#include <QApplication>
#include <QComboBox>
#include <QImage>
#include <QLabel>
#include <QMouseEvent>
#include <QTest>
#include <QWidget>

#include <optional>
#include <string>

namespace {

const cv::Size kPhoto(4000, 3000);
const PhotoOnView kFit{0.1, 0.1, {0, 0}};               // 400 x 300 on the view
const PhotoOnView kDouble{2.0, 2.0, {5000, 3000}};      // 200 %, moved to photo pixel 2500, 1500

class CropToolTest : public ::testing::Test {
 protected:
  void SetUp() override {
    view.resize(400, 300);
    view.setAutoFillBackground(true);
    QPalette white = view.palette();
    white.setColor(QPalette::Window, Qt::white);
    view.setPalette(white);
    view.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&view));
  }

  void Start(const PhotoOnView& mapping) {
    tool.Start(&view, kPhoto, mapping,
               {[this](const cv::Rect& r) { applied = r; }, [this] { left = true; }});
    ASSERT_TRUE(tool.Active());
  }

  QWidget* Overlay() const { return tool.Overlay(); }

  // QTest's own mouseMove only moves the cursor, which the offscreen
  // platform ignores: the moves with the button held are sent as events.
  void MoveHeld(QPoint to) {
    QMouseEvent move(QEvent::MouseMove, to, Overlay()->mapToGlobal(to), Qt::NoButton, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(Overlay(), &move);
  }

  void Drag(QPoint from, QPoint to) {
    QTest::mousePress(Overlay(), Qt::LeftButton, Qt::NoModifier, from);
    MoveHeld((from + to) / 2);
    MoveHeld(to);
    QTest::mouseRelease(Overlay(), Qt::LeftButton, Qt::NoModifier, to);
  }

  QWidget view;
  CropTool tool;
  std::optional<cv::Rect> applied;
  bool left = false;
};

TEST_F(CropToolTest, StartsOnTheWholePhotoWithTheFocusAndItsSizeShown) {
  Start(kFit);
  EXPECT_EQ(tool.Rect(), cv::Rect(0, 0, 4000, 3000));
  EXPECT_EQ(tool.SizeText(), "4000 x 3000 pixels");
  EXPECT_TRUE(Overlay()->hasFocus());
  EXPECT_EQ(Overlay()->geometry(), view.rect());
  auto* list = static_cast<QComboBox*>(tool.RatioList());
  ASSERT_EQ(list->count(), static_cast<int>(CropRatios().size()));
  for (int i = 0; i < list->count(); ++i) EXPECT_EQ(list->itemText(i).toStdString(), CropRatios()[i].name);
  tool.Stop();
  EXPECT_FALSE(tool.Active());
  EXPECT_EQ(tool.Overlay(), nullptr);
}

TEST_F(CropToolTest, ChoosingARatioInTheListReshapesTheFrame) {
  Start(kFit);
  auto* list = static_cast<QComboBox*>(tool.RatioList());
  list->setFocus();
  QTest::keyClick(list, Qt::Key_Down);  // "Original"
  QTest::keyClick(list, Qt::Key_Down);  // "Square"
  EXPECT_EQ(list->currentText(), "Square");
  EXPECT_EQ(tool.Rect(), cv::Rect(500, 0, 3000, 3000));
  EXPECT_EQ(tool.SizeText(), "3000 x 3000 pixels");
  tool.SetRatio(5);  // "16:9", inside the square
  EXPECT_EQ(list->currentText(), "16:9");
  EXPECT_EQ(tool.Rect(), cv::Rect(500, 656, 3000, 1688));
  // Enter in the list applies as over the frame.
  QTest::keyClick(list, Qt::Key_Return);
  ASSERT_TRUE(applied.has_value());
  EXPECT_EQ(*applied, cv::Rect(500, 656, 3000, 1688));
}

// A step is a view pixel: ten photo pixels at the fit, one at 200 %.
TEST_F(CropToolTest, ArrowsMoveAndCtrlArrowsResizeByViewPixels) {
  const struct {
    const char* name;
    PhotoOnView mapping;
    Qt::KeyboardModifiers modifiers;
    Qt::Key key;
    cv::Rect expected;
  } cases[] = {
      {"right at the fit", kFit, Qt::NoModifier, Qt::Key_Right, {1010, 1000, 500, 400}},
      {"Shift+left at the fit", kFit, Qt::ShiftModifier, Qt::Key_Left, {900, 1000, 500, 400}},
      {"Ctrl+down at the fit", kFit, Qt::ControlModifier, Qt::Key_Down, {1000, 1000, 500, 410}},
      {"Ctrl+Shift+left at the fit", kFit, Qt::ControlModifier | Qt::ShiftModifier, Qt::Key_Left,
       {1000, 1000, 400, 400}},
      {"up at 200 %", kDouble, Qt::NoModifier, Qt::Key_Up, {1000, 999, 500, 400}},
      {"Shift+down at 200 %", kDouble, Qt::ShiftModifier, Qt::Key_Down, {1000, 1005, 500, 400}},
  };
  for (const auto& c : cases) {
    Start(c.mapping);
    tool.SetRect({1000, 1000, 500, 400});
    QTest::keyClick(Overlay(), c.key, c.modifiers);
    EXPECT_EQ(tool.Rect(), c.expected) << c.name;
  }
}

TEST_F(CropToolTest, EnterAppliesThePhotoRectangleAndEscapeLeaves) {
  Start(kFit);
  tool.SetRect({1000, 1000, 500, 400});
  QTest::keyClick(Overlay(), Qt::Key_Escape);
  EXPECT_TRUE(left);
  EXPECT_FALSE(applied.has_value());
  QTest::keyClick(Overlay(), Qt::Key_Enter);
  ASSERT_TRUE(applied.has_value());
  EXPECT_EQ(*applied, cv::Rect(1000, 1000, 500, 400));
}

// A handler that stops the tool from inside its own key press.
TEST_F(CropToolTest, AHandlerMayStopTheTool) {
  tool.Start(&view, kPhoto, kFit, {[this](const cv::Rect& r) { applied = r, tool.Stop(); }, [] {}});
  QTest::keyClick(Overlay(), Qt::Key_Return);
  EXPECT_FALSE(tool.Active());
  QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  EXPECT_EQ(view.findChildren<QWidget*>().size(), 0);
  EXPECT_TRUE(applied.has_value());
}

TEST_F(CropToolTest, TheMouseDrawsResizesAndMovesTheFrameAtTheFit) {
  Start(kFit);
  tool.SetRect({1000, 1000, 500, 500});  // view 100,100 to 150,150
  Drag({300, 50}, {350, 120});           // outside: a new frame
  EXPECT_EQ(tool.Rect(), cv::Rect(3000, 500, 500, 700));
  Drag({350, 120}, {380, 140});  // its bottom right handle
  EXPECT_EQ(tool.Rect(), cv::Rect(3000, 500, 800, 900));
  Drag({320, 80}, {310, 90});  // inside: moved
  EXPECT_EQ(tool.Rect(), cv::Rect(2900, 600, 800, 900));
  Drag({290, 100}, {250, 100});  // its left edge
  EXPECT_EQ(tool.Rect(), cv::Rect(2500, 600, 1200, 900));
  EXPECT_EQ(tool.SizeText(), "1200 x 900 pixels");
  // The size is shown beside the frame, below its bottom right corner.
  const QLabel* size = Overlay()->findChild<QLabel*>("crop size");
  ASSERT_NE(size, nullptr);
  EXPECT_TRUE(size->isVisible());
  EXPECT_EQ(size->geometry().right() + 1, 370);
  EXPECT_GT(size->geometry().top(), 150);
}

TEST_F(CropToolTest, At200PercentTheFrameStaysOnThePhotosPixels) {
  Start(kDouble);
  tool.SetRect({2550, 1550, 40, 30});  // view 100,100 to 180,160
  Drag({180, 160}, {200, 200});        // bottom right handle
  EXPECT_EQ(tool.Rect(), cv::Rect(2550, 1550, 50, 50));
  // Zoomed out to the fit: the same pixels, now under other view points.
  tool.SetMapping(kFit);
  EXPECT_EQ(tool.Rect(), cv::Rect(2550, 1550, 50, 50));
  Drag({260, 160}, {300, 200});  // the same corner, now at 260, 160 on the view
  EXPECT_EQ(tool.Rect(), cv::Rect(2550, 1550, 450, 450));
}

TEST_F(CropToolTest, TheOutsideIsDarkenedAndTheFrameLeftClear) {
  Start(kFit);
  tool.SetRect({1000, 1000, 2000, 1000});  // view 100,100 to 300,200
  const QImage shot = view.grab().toImage();
  const auto grey = [&](int x, int y) { return qGray(shot.pixel(x, y)); };
  EXPECT_EQ(grey(200, 150), 255);  // inside
  for (const QPoint& outside : {QPoint(50, 250), QPoint(350, 150), QPoint(200, 250), QPoint(380, 20)})
    EXPECT_NEAR(grey(outside.x(), outside.y()), 127, 2) << outside.x() << "," << outside.y();
}

TEST_F(CropToolTest, NamedForScreenReaders) {
  Start(kFit);
  tool.SetRect({10, 20, 300, 200});
  QAccessibleInterface* frame = QAccessible::queryAccessibleInterface(Overlay());
  ASSERT_NE(frame, nullptr);
  EXPECT_EQ(frame->text(QAccessible::Name), "Crop frame");
  const std::string description = frame->text(QAccessible::Description).toStdString();
  EXPECT_NE(description.find("300 x 200 pixels"), std::string::npos) << description;
  EXPECT_NE(description.find("Enter"), std::string::npos) << description;
  // The list is read by its label, as the window's "Filter:" list is.
  QAccessibleInterface* list = QAccessible::queryAccessibleInterface(tool.RatioList());
  ASSERT_NE(list, nullptr);
  const auto labels = list->relations(QAccessible::Label);
  ASSERT_EQ(labels.size(), 1);
  EXPECT_EQ(labels[0].first->text(QAccessible::Name), "Ratio:");
}

}  // namespace
