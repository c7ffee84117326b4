// The main window for a user without a mouse or without sight: what a
// screen reader hears, where Tab goes, what the keys do, and what a first
// start says.
#include <QAccessible>
#include <QComboBox>
#include <QFileDialog>
#include <QGraphicsView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSlider>
#include <QStatusBar>
#include <QTest>
#include <QToolBar>
#include <algorithm>

#include "app/main_window_actions.h"
#include "app/resource.h"
#include "tests/app/main_window_fixture.h"
#include "tests/support/accessibility_tree.h"

using testing_support::Pump;
using testing_support::Spoken;
using testing_support::SpokenFor;
using testing_support::WaitUntil;

namespace {

const std::string kFirstStartHint = "Open a photo (Ctrl+O), drop one here, or take one with Camera";

QWidget* Control(CDialogEx& dlg, int id) {
  CWnd* item = dlg.GetDlgItem(id);
  return item ? item->m_hWnd : nullptr;
}

std::string TooltipOf(int id) {
  for (const auto& row : MainWindowActions())
    if (row.id == id && row.tooltip) return row.tooltip;
  return "";
}

// The control that has the keyboard: an editable list's text field counts
// as the list.
QWidget* Focused(CDialogEx& dlg) {
  QWidget* focus = QApplication::focusWidget();
  for (QWidget* w = focus; w; w = w->parentWidget())
    if (w->parentWidget() == dlg.m_hWnd) return w;
  return focus;
}

void Activate(QWidget* window) {
  window->activateWindow();
  ASSERT_TRUE(WaitUntil([&] { return window->isActiveWindow(); }));
}

QLabel* HintIn(QWidget* picture) {
  for (auto* label : picture->findChildren<QLabel*>())
    if (label->text().toStdString() == kFirstStartHint) return label;
  return nullptr;
}

}  // namespace

// Every control is heard by its name and purpose, and nothing else of the
// program is on the bus: not the image library's frame, nor its tool bar
// or status bar.
TEST_F(MainWindowTest, AScreenReaderHearsEveryControlByNameAndNothingForeign) {
  Run([&] {
    struct Expected {
      int id;
      QAccessible::Role role;
      std::string name;
      std::string description;
    };
    const Expected controls[] = {
        {IDC_OPEN, QAccessible::Button, "Open", "Open a picture to edit."},
        {IDOK, QAccessible::Button, "Face Orlena", "Remove scars, acne, and make your face more smooth."},
        {IDC_FACE_SWAP, QAccessible::Button, "Face swap", TooltipOf(IDC_FACE_SWAP)},
        {IDC_SKIN_ONLY, QAccessible::Button, "Skin only", TooltipOf(IDC_SKIN_ONLY)},
        {IDC_MOSAIC, QAccessible::Button, "Mosaic", TooltipOf(IDC_MOSAIC)},
        {IDC_CAMERA, QAccessible::Button, "Camera", TooltipOf(IDC_CAMERA)},
        {IDC_OIL_PAINT, QAccessible::Button, "Oil Paint", TooltipOf(IDC_OIL_PAINT)},
        {IDC_ROTATE_LEFT, QAccessible::Button, "Rotate Left", TooltipOf(IDC_ROTATE_LEFT)},
        {IDC_ROTATE_RIGHT, QAccessible::Button, "Rotate Right", TooltipOf(IDC_ROTATE_RIGHT)},
        {IDC_FLIP, QAccessible::Button, "Flip", TooltipOf(IDC_FLIP)},
        {IDC_CROP, QAccessible::Button, "Crop", TooltipOf(IDC_CROP)},
        {IDC_SAVE, QAccessible::Button, "Save", TooltipOf(IDC_SAVE)},
        {IDCANCEL, QAccessible::Button, "Exit", "Exit the application."},
        {IDC_BRUSH_SIZE, QAccessible::Slider, "Brush size", TooltipOf(IDC_BRUSH_SIZE)},
        {IDC_PICTURE, QAccessible::Client, "Photo", ""},
    };
    for (const Expected& e : controls) {
      const Spoken spoken = SpokenFor(Control(dlg, e.id));
      EXPECT_EQ(spoken.role, e.role) << e.name;
      EXPECT_EQ(spoken.name, e.name);
      if (!e.description.empty()) {
        EXPECT_EQ(spoken.description, e.description) << e.name;
      }
      EXPECT_FALSE(spoken.description.empty()) << e.name;
    }
    EXPECT_EQ(SpokenFor(Control(dlg, IDC_BRUSH_SIZE)).label, "Brush size:");
    EXPECT_FALSE(TooltipOf(IDC_BRUSH_SIZE).empty());

    // The list: Qt on Linux names an editable list by its text ("None")
    // and gives its label as the label relation, which screen readers
    // announce; the text field inside carries the name.
    auto* combo = qobject_cast<QComboBox*>(Control(dlg, IDC_FILTER));
    ASSERT_NE(combo, nullptr);
    const Spoken list = SpokenFor(combo);
    EXPECT_EQ(list.role, QAccessible::ComboBox);
    EXPECT_EQ(list.label, "Filter:");
    EXPECT_EQ(list.description, "Choose a filter; \"None\" brings back the photo");
    EXPECT_EQ(SpokenFor(combo->lineEdit()).name, "Filter");

    // The slider's value is the brush size, 1 to 8.
    QAccessibleInterface* slider = QAccessible::queryAccessibleInterface(Control(dlg, IDC_BRUSH_SIZE));
    ASSERT_NE(slider->valueInterface(), nullptr);
    EXPECT_EQ(slider->valueInterface()->minimumValue().toInt(), 1);
    EXPECT_EQ(slider->valueInterface()->maximumValue().toInt(), 8);
    EXPECT_EQ(slider->valueInterface()->currentValue().toInt(), 1);

    // Only the window itself is on the bus, and below it only its own
    // controls and what they are made of.
    const std::vector<QObject*> windows = testing_support::WindowsOnTheBus();
    EXPECT_EQ(windows, std::vector<QObject*>{dlg.m_hWnd});
    // Heard as the program's frame, not as a dialog.
    EXPECT_EQ(QAccessible::queryAccessibleInterface(dlg.m_hWnd)->role(), QAccessible::Window);

    for (QObject* object : testing_support::AccessibleDescendants(dlg.m_hWnd)) {
      EXPECT_EQ(qobject_cast<QToolBar*>(object), nullptr);
      EXPECT_EQ(qobject_cast<QStatusBar*>(object), nullptr);
      // The list's drop-down is a pop-up of its own; all else is inside.
      if (auto* widget = qobject_cast<QWidget*>(object); widget && widget->window() != dlg.m_hWnd) {
        EXPECT_EQ(widget->window()->windowType(), Qt::Popup) << object->metaObject()->className();
      }
    }
    // The picture area's description says what it is for.
    EXPECT_NE(SpokenFor(Control(dlg, IDC_PICTURE)).description.find("Mosaic"), std::string::npos);
  });
}

// Tab and Shift+Tab go through the controls in the order they stand, left
// to right and row by row ("Skin only" and the slider below the buttons);
// the window opens with "Face Orlena" focused, so Enter smooths as before.
TEST_F(MainWindowTest, TabGoesThroughTheControlsAsTheyStand) {
  Run([&] {
    Activate(dlg.m_hWnd);
    std::vector<QWidget*> expected;
    for (int id : {IDC_OPEN, IDOK, IDC_FACE_SWAP, IDC_MOSAIC, IDC_CAMERA, IDC_FILTER, IDC_OIL_PAINT, IDC_SAVE,
                   IDCANCEL, IDC_SKIN_ONLY, IDC_ROTATE_LEFT, IDC_ROTATE_RIGHT, IDC_FLIP, IDC_CROP, IDC_BRUSH_SIZE})
      expected.push_back(Control(dlg, id));
    EXPECT_EQ(Focused(dlg), Control(dlg, IDOK));

    std::vector<QWidget*> forward;
    for (size_t i = 0; i < expected.size(); ++i) {
      QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
      forward.push_back(Focused(dlg));
    }
    // From "Face Orlena": the rest of the row, the row below, then round.
    std::vector<QWidget*> fromFaceOrlena(expected.begin() + 2, expected.end());
    fromFaceOrlena.push_back(expected[0]);
    fromFaceOrlena.push_back(expected[1]);
    EXPECT_EQ(forward, fromFaceOrlena);

    std::vector<QWidget*> backward;
    for (size_t i = 0; i < expected.size(); ++i) {
      QTest::keyClick(QApplication::focusWidget(), Qt::Key_Backtab, Qt::ShiftModifier);
      backward.push_back(Focused(dlg));
    }
    // From "Face Orlena" back to "Open", round to the slider, and back.
    std::vector<QWidget*> reversed(expected.rbegin(), expected.rend());
    std::rotate(reversed.begin(), reversed.end() - 1, reversed.end());
    EXPECT_EQ(backward, reversed);
  });
}

// Space presses the focused button, the arrow keys move the slider and the
// list (choosing a filter applies it), and the picture area takes the
// keyboard only while the mosaic brush is on.
TEST_F(MainWindowTest, TheKeyboardReachesEveryControl) {
  const std::string photo = WritePhoto("photo.png", Pattern(96, 64));
  Run([&] {
    Activate(dlg.m_hWnd);
    // Space on "Open" opens the file dialog; the photo chosen there opens.
    QWidget* open = Control(dlg, IDC_OPEN);
    open->setFocus(Qt::TabFocusReason);
    EXPECT_EQ(Focused(dlg), open);
    bool asked = false;
    testing_support::AnswerNextModal<QFileDialog>([&](QFileDialog* fileDialog) {
      asked = true;
      testing_support::SelectFileIn(fileDialog, photo);
      static_cast<QDialog*>(fileDialog)->accept();
    });
    QTest::keyClick(open, Qt::Key_Space);
    ASSERT_TRUE(WaitUntil([&] { return dlg.State().HasPhoto(); }));
    EXPECT_TRUE(asked);

    auto* slider = qobject_cast<QSlider*>(Control(dlg, IDC_BRUSH_SIZE));
    QTest::keyClick(slider, Qt::Key_Right);
    QTest::keyClick(slider, Qt::Key_Right);
    EXPECT_EQ(slider->value(), 3);
    QTest::keyClick(slider, Qt::Key_Left);
    EXPECT_EQ(slider->value(), 2);

    auto* combo = qobject_cast<QComboBox*>(Control(dlg, IDC_FILTER));
    const cv::Mat before = dlg.State().Working().clone();
    QTest::keyClick(combo, Qt::Key_Down);
    EXPECT_EQ(combo->currentText().toStdString(), "Lomo");
    EXPECT_GT(cv::norm(before, dlg.State().Working(), cv::NORM_INF), 0);
    QTest::keyClick(combo, Qt::Key_Up);
    EXPECT_EQ(combo->currentIndex(), 0);
    EXPECT_EQ(cv::norm(before, dlg.State().Working(), cv::NORM_INF), 0);

    // The picture area: out of the Tab round until "Mosaic" is on.
    QWidget* picture = Control(dlg, IDC_PICTURE);
    EXPECT_EQ(picture->focusPolicy(), Qt::NoFocus);
    qobject_cast<QPushButton*>(Control(dlg, IDC_MOSAIC))->click();
    EXPECT_EQ(picture->focusPolicy(), Qt::StrongFocus);
    Activate(dlg.m_hWnd);
    slider->setFocus(Qt::TabFocusReason);
    QTest::keyClick(slider, Qt::Key_Tab);
    EXPECT_EQ(Focused(dlg), picture);
    EXPECT_EQ(SpokenFor(picture).name, "Photo");
    // A filter puts the brush away; the focus goes from the picture to
    // "Face Orlena", so Enter does what it did when the window opened.
    combo->setCurrentIndex(2);
    dlg.OnFilterSelChange();
    EXPECT_EQ(picture->focusPolicy(), Qt::NoFocus);
    EXPECT_EQ(Focused(dlg), Control(dlg, IDOK));
  });
}

// A user's round: "Light", then Save with the keyboard. The focus stays on
// "Save", so Enter saves again and opens no dialog; the next photo opened
// shows "None" in the list, as nothing is applied to it.
TEST_F(MainWindowTest, TheFocusAndTheListFollowTheUsersRound) {
  const std::string photo = WritePhoto("photo.png", Pattern(96, 64));
  const std::string other = WritePhoto("other.png", Pattern(64, 96));
  Run([&] {
    OpenThroughDialog(photo);
    Activate(dlg.m_hWnd);
    auto* combo = qobject_cast<QComboBox*>(Control(dlg, IDC_FILTER));
    combo->setCurrentIndex(combo->findText("Light"));
    dlg.OnFilterSelChange();
    QWidget* save = Control(dlg, IDC_SAVE);
    save->setFocus(Qt::TabFocusReason);
    QTest::keyClick(save, Qt::Key_Space);
    EXPECT_EQ(Focused(dlg), save) << "the focus stays on Save";
    bool dialogOpened = false;
    testing_support::ModalAnswerer<QFileDialog> files([&](QFileDialog* d) {
      dialogOpened = true;
      d->reject();
    });
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
    EXPECT_FALSE(dialogOpened) << "Enter after Save pressed Save, not Open";
    ASSERT_TRUE(dlg.OpenPhoto(other));
    EXPECT_EQ(combo->currentText().toStdString(), "None");
    EXPECT_EQ(dlg.State().FilterIndex(), 0);
  });
}

// A first start says what to do where the photo will be, in one line in the
// window's text colour; the photo takes its place for good.
TEST_F(MainWindowTest, AFirstStartSaysHowToOpenAPhotoUntilOneIsOpen) {
  const std::string photo = WritePhoto("photo.png", cv::Mat(48, 64, CV_8UC3, cv::Scalar(0, 200, 0)));
  Run([&] {
    QWidget* picture = Control(dlg, IDC_PICTURE);
    QLabel* hint = HintIn(picture);
    ASSERT_NE(hint, nullptr);
    ASSERT_TRUE(WaitUntil([&] { return hint->isVisible(); }));
    EXPECT_EQ(hint->alignment(), Qt::AlignCenter);
    EXPECT_EQ(hint->geometry(), picture->rect());

    // Drawn: in the middle, letters in the window's text colour (black,
    // smoothed at their edges) on the window's background; none of the
    // view's black picture anywhere else.
    const QImage shown = picture->grab().toImage();
    const QColor text = dlg.m_hWnd->palette().color(QPalette::WindowText);
    const QColor background = dlg.m_hWnd->palette().color(QPalette::Window);
    ASSERT_EQ(text, QColor(Qt::black));
    auto countIn = [&](QRect band) {
      int letters = 0, plain = 0;
      for (int y = band.top(); y <= band.bottom(); ++y) {
        for (int x = band.left(); x <= band.right(); ++x) {
          const QColor c = shown.pixelColor(x, y);
          letters += qGray(c.rgb()) < 64;
          plain += c == background;
        }
      }
      return std::make_pair(letters, plain);
    };
    const int middle = shown.height() / 2;
    const auto [letters, plain] = countIn(QRect(2, middle - 12, shown.width() - 4, 25));
    EXPECT_GT(letters, 100);
    EXPECT_GT(plain, letters);
    const auto [above, plainAbove] = countIn(QRect(2, 2, shown.width() - 4, middle - 20));
    EXPECT_EQ(above, 0);
    EXPECT_GT(plainAbove, 0);

    OpenThroughDialog(photo);
    ASSERT_TRUE(dlg.State().HasPhoto());
    EXPECT_EQ(HintIn(picture), nullptr);
    const QImage withPhoto = picture->grab().toImage();
    EXPECT_EQ(withPhoto.pixelColor(withPhoto.width() / 2, withPhoto.height() / 2), QColor(0, 200, 0));
    // Showing a photo (and resizing) does not bring the image library's
    // frame back onto the bus.
    EXPECT_EQ(testing_support::WindowsOnTheBus(), std::vector<QObject*>{dlg.m_hWnd});

    // Resizing, a filter and undo never bring it back.
    dlg.m_hWnd->showNormal();
    dlg.m_hWnd->resize(dlg.m_hWnd->size() + QSize(40, 30));
    dlg.OnUndo();
    EXPECT_EQ(HintIn(picture), nullptr);
    EXPECT_EQ(testing_support::WindowsOnTheBus(), std::vector<QObject*>{dlg.m_hWnd});
  });
}
