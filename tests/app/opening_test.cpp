// The ways a photo opens besides "Open": named on the command line, dropped
// from a file manager, Ctrl+O.
#include <QDir>
#include <QDragEnterEvent>
#include <QFileDialog>
#include <QDropEvent>
#include <QMimeData>
#include <QPushButton>
#include <QUrl>
#include <QTest>
#include <opencv2/imgcodecs.hpp>

#include "app/command_line.h"
#include "app/photo_folders.h"
#include "platform/desktop.h"
#include "app/resource.h"
#include "tests/app/main_window_fixture.h"

TEST(CommandLine, ReadsAPhotoCamerasAndTheQuestions) {
  using V = std::vector<std::string>;
  const struct {
    std::vector<std::string> args;
    CommandLine expected;
  } cases[] = {
      {{}, {}},
      {{"photo.jpg"}, {false, false, "photo.jpg", {}, ""}},
      {{"--camera", "/dev/video2", "photo.jpg"}, {false, false, "photo.jpg", V{"/dev/video2"}, ""}},
      {{"--camera=1"}, {false, false, "", V{"1"}, ""}},
      // Repeated: every source, in the order given.
      {{"--camera", "a.avi", "--camera=b.avi", "--camera", "2"}, {false, false, "", V{"a.avi", "b.avi", "2"}, ""}},
      {{"--", "-odd name.png"}, {false, false, "-odd name.png", {}, ""}},
      {{"--help"}, {true, false, "", {}, ""}},
      {{"--version"}, {false, true, "", {}, ""}},
      {{"--camera"}, {false, false, "", {}, "--camera needs a SOURCE"}},
      {{"--zoom"}, {false, false, "", {}, "unknown option '--zoom'"}},
      {{"a.jpg", "b.jpg"}, {false, false, "a.jpg", {}, "one PHOTO at a time, not 'b.jpg' as well"}},
  };
  for (const auto& c : cases) {
    const CommandLine line = ParseCommandLine(c.args);
    SCOPED_TRACE(testing::PrintToString(c.args));
    EXPECT_EQ(line.help, c.expected.help);
    EXPECT_EQ(line.version, c.expected.version);
    EXPECT_EQ(line.photo, c.expected.photo);
    EXPECT_EQ(line.cameraSources, c.expected.cameraSources);
    EXPECT_EQ(line.problem, c.expected.problem);
  }
}

// A photo named on the command line opens as "Open" opens it; one that
// cannot be opened is told and the window goes on empty.
TEST_F(MainWindowTest, APhotoNamedAtStartOpensAsOpenWould) {
  const std::string path = WritePhoto("named.png", Pattern(1500, 1000));
  std::string text;
  Run([&] {
    dlg.OpenPhoto(path);
    EXPECT_EQ(dlg.State().Path(), path);
    EXPECT_EQ(dlg.State().SaveSize(), cv::Size(1500, 1000));
    EXPECT_LE(dlg.State().Working().cols, dlg.m_rcPicture.Width());
    testing_support::AcceptNextMessageBox(&text);
    dlg.OpenPhoto(Path("missing.png"));
    EXPECT_EQ(dlg.State().Path(), path);
  });
  EXPECT_EQ(text.rfind("Could not open \"" + Path("missing.png") + "\": ", 0), 0u) << text;
}

// Ctrl+O and Ctrl+S do what the buttons do.
TEST_F(MainWindowTest, CtrlOOpensAndCtrlSSaves) {
  const std::string path = WritePhoto("keys.png", Pattern(200, 120));
  Run([&] {
    testing_support::ChooseFileInNextDialog(path);
    QTest::keyClick(dlg.m_hWnd, Qt::Key_O, Qt::ControlModifier);
    ASSERT_EQ(dlg.State().Path(), path);
    PaintWorking(cv::Scalar(10, 200, 30));
    QTest::keyClick(dlg.m_hWnd, Qt::Key_S, Qt::ControlModifier);
  });
  const cv::Mat saved = cv::imread(path);
  ASSERT_FALSE(saved.empty());
  EXPECT_EQ(saved.at<cv::Vec3b>(60, 100), cv::Vec3b(10, 200, 30));
}

// The first of the dropped files opens; a drop of anything but files is refused.
TEST_F(MainWindowTest, APhotoDroppedOnTheWindowOpens) {
  const std::string first = WritePhoto("first.png", Pattern(300, 200));
  const std::string second = WritePhoto("second.png", Pattern(90, 60));
  Run([&] {
    QMimeData text;
    text.setText("not a file");
    EXPECT_FALSE(DragAndDrop(dlg.m_hWnd, &text));
    QMimeData web;
    web.setUrls({QUrl("https://example.org/photo.jpg")});
    EXPECT_FALSE(DragAndDrop(dlg.m_hWnd, &web));
    EXPECT_FALSE(dlg.State().HasPhoto());

    QMimeData files;
    files.setUrls({QUrl::fromLocalFile(QString::fromStdString(first)),
                   QUrl::fromLocalFile(QString::fromStdString(second))});
    EXPECT_TRUE(DragAndDrop(dlg.m_hWnd, &files));
    EXPECT_EQ(dlg.State().Path(), first);
    EXPECT_EQ(dlg.State().SaveSize(), cv::Size(300, 200));
  });
}

// The open dialog starts where the last photo came from, across runs, and
// in the Pictures folder the first time; all photo types are offered first.
TEST_F(MainWindowTest, TheOpenDialogStartsWhereTheLastPhotoWas) {
  const std::string config = qgetenv("XDG_CONFIG_HOME").toStdString();  // the test's own
  ASSERT_FALSE(config.empty());
  const std::string home = Path("home");
  ASSERT_TRUE(QDir().mkpath(QString::fromStdString(home + "/Pictures")));
  // The home goes with the test's folder; the tests after it keep theirs.
  struct RestoreHome {
    QByteArray home = qgetenv("HOME");
    ~RestoreHome() { qputenv("HOME", home); }
  } restoreHome;
  setenv("HOME", home.c_str(), 1);
  const std::string photo = WritePhoto("remembered.png", Pattern(80, 60));
  QString firstFolder, laterFolder, firstFilter;
  Run([&] {
    testing_support::AnswerNextModal<QFileDialog>([&](QFileDialog* d) {
      firstFolder = d->directory().absolutePath();
      firstFilter = d->nameFilters().value(0);
      testing_support::SelectFileIn(d, photo);
      static_cast<QDialog*>(d)->accept();
    });
    dlg.OnOpen();
    testing_support::AnswerNextModal<QFileDialog>([&](QFileDialog* d) {
      laterFolder = d->directory().absolutePath();
      d->reject();
    });
    dlg.OnOpen();
  });
  EXPECT_EQ(firstFolder.toStdString(), home + "/Pictures");
  EXPECT_TRUE(firstFilter.startsWith("Photos (*.jpg")) << firstFilter.toStdString();
  EXPECT_EQ(laterFolder.toStdString(), tmp.path().toStdString());
  EXPECT_TRUE(QFile::exists(QString::fromStdString(config + "/corvish-orlena/orlena.conf")));
  EXPECT_EQ(PhotoDialogFolder(), tmp.path().toStdString()) << "as the next run reads it";
}
