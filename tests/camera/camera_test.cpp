// The camera window with a video file standing in for the camera.
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QComboBox>
#include <QDir>
#include <QCheckBox>
#include <QPushButton>
#include <QTemporaryDir>
#include <QElapsedTimer>
#include <QTest>
#include <QTimer>
#include <algorithm>
#include <csignal>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <utility>
#include <opencv2/imgproc.hpp>
#include <opencv2/videoio.hpp>

#include "app/orlena_dlg.h"
#include "camera/camera_resource.h"
#include "camera/picture_fit.h"
#include "camera/recording_file.h"
#include "effects/smooth_skin.h"
#include "imageio/image_io.h"
#include "platform/desktop.h"
#include "tests/camera/camera_fixture.h"
#include "tests/support/modal.h"
#include "tests/support/unprivileged.h"

using testing_support::AcceptNextMessageBox;
using testing_support::Pump;
using testing_support::RunInDialog;

namespace {

std::string ReadBytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

// The frames of a video file, read back.
std::vector<cv::Mat> Frames(const std::string& path) {
  std::vector<cv::Mat> frames;
  cv::VideoCapture video(path, cv::CAP_FFMPEG);
  for (cv::Mat frame; video.read(frame);) frames.push_back(frame.clone());
  return frames;
}

}  // namespace


// The fixture is 4:3: the picture area is the largest 4:3 rectangle in the
// middle 80 % of the window, centred there, maximised and after resizes.
TEST_F(CameraTest, TheLivePictureKeepsTheCamerasShape) {
  InCamera([&] {
    QWidget* window = camera().m_hWnd;
    EXPECT_TRUE(window->isMaximized());
    EXPECT_EQ(window->windowTitle().toStdString(), "Camera");
    EXPECT_EQ(window->palette().color(QPalette::Window), QColor(159, 121, 238));  // the main window's
    EXPECT_LT(camera().TimerPeriod(1), 1000u / 30);  // looks for pictures faster than a camera gives them
    const QSize smallest = testing_support::SmallestSize(window);
    for (QSize size : {window->size(), smallest + QSize(123, 77), smallest, QSize(smallest.width(), 900)}) {
      if (size != window->size()) {
        window->showNormal();
        window->resize(size);
      }
      ASSERT_TRUE(testing_support::WaitUntil([&] { return window->size() == size; }));
      ASSERT_TRUE(testing_support::WaitUntil([&] { return camera().m_matFrame.size() == AreaSize(); }));
      const double w = window->width(), h = window->height();
      const cv::Rect middle(int(0.1 * w), int(0.1 * h), int(0.8 * w), int(0.8 * h));
      const cv::Rect fitted = FitCentred(cv::Size(320, 240), middle);
      const QRect area = camera().m_videoArea.m_hWnd->geometry();
      SCOPED_TRACE(testing::PrintToString(middle));
      EXPECT_EQ(area, QRect(fitted.x, fitted.y, fitted.width, fitted.height));
      // Full in one direction, centred in the other.
      EXPECT_TRUE(area.width() >= middle.width - 1 || area.height() >= middle.height - 1);
      EXPECT_LE(std::abs((area.left() - middle.x) - (middle.x + middle.width - area.right() - 1)), 1);
      EXPECT_LE(std::abs((area.top() - middle.y) - (middle.y + middle.height - area.bottom() - 1)), 1);
      EXPECT_EQ(camera().m_matFrame.size(), AreaSize());
    }
  });
}

TEST_F(CameraTest, SmoothingStaysOnForLaterOpenings) {
  InCamera([&] {
    EXPECT_FALSE(camera().m_live.smooth);
    qobject_cast<QPushButton*>(camera().GetDlgItem(IDC_LIVE_SMOOTHING)->m_hWnd)->click();
    // Clicked twice on purpose: the button switches smoothing on and does not toggle, so a second
    // click must leave it on.
    qobject_cast<QPushButton*>(camera().GetDlgItem(IDC_LIVE_SMOOTHING)->m_hWnd)->click();
    EXPECT_TRUE(camera().m_live.smooth);
  });
  // Both openings run the same dialog object, a member of the main window, so the setting has to
  // survive the end of the modal loop.
  InCamera([&] { EXPECT_TRUE(camera().m_live.smooth); });
}

// The check box narrows the smoothing, and stays as it was left.
TEST_F(CameraTest, SkinOnlyIsTheCheckBoxAndStaysForLaterOpenings) {
  InCamera([&] {
    auto* box = qobject_cast<QCheckBox*>(camera().GetDlgItem(IDC_LIVE_SKIN_ONLY)->m_hWnd);
    ASSERT_NE(box, nullptr);
    EXPECT_FALSE(box->isChecked());
    EXPECT_FALSE(camera().m_live.skinOnly);
    box->click();
    EXPECT_TRUE(camera().m_live.skinOnly);
    EXPECT_FALSE(camera().m_live.smooth);  // it says what the smoothing keeps to, no more
  });
  InCamera([&] {
    EXPECT_TRUE(camera().m_live.skinOnly);
    EXPECT_TRUE(qobject_cast<QCheckBox*>(camera().GetDlgItem(IDC_LIVE_SKIN_ONLY)->m_hWnd)->isChecked());
  });
}

TEST_F(CameraTest, TakeAPictureHandsAnUnsmoothedFullSizeFrameToTheMainWindow) {
  std::vector<uchar> photoFile;
  ASSERT_TRUE(ReadPhotoFile(std::string(ORLENA_TEST_DATA) + "/mona.png", &photoFile, nullptr));
  main.SetState(ImageState::Opened(cv::Mat(), "/somewhere/photo.jpg", PhotoMetadata::Read(photoFile)));
  ASSERT_FALSE(main.State().Metadata().Empty());  // its colour profile
  camera().m_live.smooth = true;
  InCamera([] {}, /*takePicture=*/true);
  EXPECT_EQ(camera().m_matPicture.size(), cv::Size(320, 240));  // the source's own size
  EXPECT_FALSE(camera().CameraOpened());
  // Handed over: fitted (it already fits), filter base, save size, no path.
  EXPECT_EQ(main.State().Working().size(), cv::Size(320, 240));
  EXPECT_EQ(cv::norm(main.State().Working(), camera().m_matPicture, cv::NORM_INF), 0);
  EXPECT_NE(main.State().Working().data, camera().m_matPicture.data);
  EXPECT_EQ(cv::norm(main.State().Working(), main.State().FilterBase(), cv::NORM_INF), 0);
  EXPECT_EQ(main.State().SaveSize().width, 320);
  EXPECT_EQ(main.State().SaveSize().height, 240);
  EXPECT_TRUE(main.State().Path().empty());
  EXPECT_TRUE(main.State().Metadata().Empty()) << "the photo before's metadata would go with the picture";
}

TEST_F(CameraTest, CloseChangesNothingInTheMainWindow) {
  main.SetState(ImageState::Opened(cv::Mat(10, 10, CV_8UC3, cv::Scalar(1, 2, 3)), "/somewhere/photo.jpg"));
  const uchar* data = main.State().Working().data;
  InCamera([] {});
  EXPECT_EQ(main.State().Working().data, data);
  EXPECT_EQ(main.State().Path(), "/somewhere/photo.jpg");
  EXPECT_FALSE(camera().CameraOpened());
}

TEST_F(CameraTest, RecordThenStopWritesAnMjpegFileAtTwentyFramesPerSecond) {
  // Indexed by the bool `smooth`: [0] holds the plain recording's value, [1] the smoothed one's.
  double changeUnderSmoothing[2] = {0, 0};
  for (bool smooth : {false, true}) {
    camera().m_live.smooth = smooth;
    std::string report;
    cv::Size area;
    InCamera([&] {
      // Read while the window is open, because the recorded frames must have the size of the
      // picture area.
      area = AreaSize();
      Button(IDC_RECORD)->click();
      EXPECT_EQ(Button(IDC_RECORD)->text().toStdString(), "Stop");
      EXPECT_TRUE(camera().m_bRecording);
      Pump(400);
      // Arranged before the click, since the report is modal and the click does not return until
      // it is answered.
      AcceptNextMessageBox(&report);
      Button(IDC_RECORD)->click();
      EXPECT_EQ(Button(IDC_RECORD)->text().toStdString(), "Record");
    });
    const std::string path = RecordingPath();
    EXPECT_EQ(path, home.path().toStdString() + "/Documents/Video.avi");
    EXPECT_EQ(report, "You video file is " + path +
                          " The file explorer which is include it has been opened!");
    ASSERT_FALSE(openedFolders.empty());
    EXPECT_EQ(openedFolders.back(), home.path().toStdString() + "/Documents");

    cv::VideoCapture video(path, cv::CAP_FFMPEG);
    ASSERT_TRUE(video.isOpened());
    // A FourCC keeps its first character in the lowest byte, so this reads 4D 4A 50 47, "MJPG".
    EXPECT_EQ(static_cast<int>(video.get(cv::CAP_PROP_FOURCC)), 0x47504A4D);
    EXPECT_DOUBLE_EQ(video.get(cv::CAP_PROP_FPS), 20.0);
    cv::Mat frame;
    ASSERT_TRUE(video.read(frame));
    EXPECT_EQ(frame.size(), area);
    // Smoothed frames are flatter: smoothing them again changes less.
    cv::Mat again = frame.clone();
    // Works in place, so it gets a clone and `frame` stays as the reference for the norm.
    fx::SmoothSkin(again);
    // The sum of all channel differences divided by the number of pixels, so the two passes
    // compare even if their frame sizes differ.
    changeUnderSmoothing[smooth] = cv::norm(frame, again, cv::NORM_L1) / frame.total();
  }
  EXPECT_LT(changeUnderSmoothing[1], changeUnderSmoothing[0]);
}

TEST_F(CameraTest, OnlyTheExactCaptionRecordStartsARecording) {
  InCamera([&] {
    // The button's caption, not m_bRecording, decides between start and stop. A lower-case
    // "record" therefore takes the stop path although nothing is being recorded.
    Button(IDC_RECORD)->setText("record");
    std::string report;
    AcceptNextMessageBox(&report);
    Button(IDC_RECORD)->click();  // any other caption stops
    EXPECT_FALSE(camera().m_bRecording);
    EXPECT_EQ(Button(IDC_RECORD)->text().toStdString(), "Record");
  });
}

TEST_F(CameraTest, AWriterThatCannotOpenIsReportedOnce) {
  // A folder where the video file should be: the writer cannot open it.
  ASSERT_TRUE(QDir().mkpath(home.path() + "/Documents/Video.avi"));
  testing_support::MessageBoxRecorder boxes;
  InCamera([&] {
    Button(IDC_RECORD)->click();
    // About twelve ticks with a writer that does not open, yet "Not Opened" may come just once.
    Pump(600);
    // A failed writer does not end the recording state; that waits for "Stop", which gives the
    // second message.
    EXPECT_TRUE(camera().m_bRecording);
    Button(IDC_RECORD)->click();
  });
  ASSERT_EQ(boxes.texts.size(), 2u);
  EXPECT_EQ(boxes.texts[0], "Not Opened");
  EXPECT_EQ(boxes.texts[1], "The video could not be saved as " + RecordingPath() + ": it is a folder.");
  EXPECT_TRUE(openedFolders.empty());
}

namespace {

enum class Trouble { ReadOnlyFile, ReadOnlyFolder, FolderGone, DiskFull };

struct RecordingTrouble {
  const char* what;
  Trouble trouble;
  bool notOpened;      // the writer cannot even start: "Not Opened" while recording
  std::string reason;  // in the report at "Stop"
};

// GoogleTest finds this by argument type and prints the case's name instead of the struct's bytes.
void PrintTo(const RecordingTrouble& t, std::ostream* os) { *os << t.what; }

const RecordingTrouble kTroubles[] = {
    {"ReadOnlyFile", Trouble::ReadOnlyFile, true, "the file is read-only"},
    {"ReadOnlyFolder", Trouble::ReadOnlyFolder, true, "cannot be written to"},
    {"FolderGone", Trouble::FolderGone, false, "its folder was removed"},
    {"DiskFull", Trouble::DiskFull, false, "cut short"},
};

class FailingRecording : public CameraTest, public ::testing::WithParamInterface<RecordingTrouble> {
 protected:
  void SetUp() override {
    const Trouble t = GetParam().trouble;
    // Root ignores permission bits, so the two read-only cases need an ordinary user. The && keeps
    // the other two from asking for a child process.
    ranUnprivileged = (t == Trouble::ReadOnlyFile || t == Trouble::ReadOnlyFolder) &&
                      testing_support::RanAsUnprivilegedUser();
    // The child has already run the test. The fixture stays unprepared here, and the test body
    // returns at once for the same reason.
    if (ranUnprivileged) return;
    CameraTest::SetUp();
  }
  // Repeats what the test body does near its end, because a failed ASSERT can leave early, and a
  // folder without write permission would keep the scratch home from being deleted.
  void TearDown() override {
    ::chmod(Documents().c_str(), 0755);
    CameraTest::TearDown();
  }
  std::string Documents() const { return home.path().toStdString() + "/Documents"; }
  bool ranUnprivileged = false;  // the test ran in a child without root's powers
  // Every entry of the documents folder, hidden ones too.
  QStringList Listing() const {
    // A partial recording left beside the video would show up here, even under a hidden name.
    return QDir(QString::fromStdString(Documents())).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot);
  }
};

}  // namespace

// A recording that fails is reported at "Stop" instead of the usual report,
// and the video recorded before is still there, byte for byte.
TEST_P(FailingRecording, KeepsThePreviousVideo) {
  if (ranUnprivileged) return;
  const RecordingTrouble& t = GetParam();
  ASSERT_TRUE(QDir().mkpath(QString::fromStdString(Documents())));
  const std::string video = Documents() + "/Video.avi";
  std::ofstream(video, std::ios::binary) << "the video recorded last week";
  if (t.trouble == Trouble::ReadOnlyFile) ::chmod(video.c_str(), 0444);
  if (t.trouble == Trouble::ReadOnlyFolder) ::chmod(Documents().c_str(), 0555);

  testing_support::MessageBoxRecorder boxes;
  InCamera([&] {
    struct rlimit old;
    getrlimit(RLIMIT_FSIZE, &old);
    auto previous = std::signal(SIGXFSZ, SIG_IGN);
    Button(IDC_RECORD)->click();
    if (t.trouble == Trouble::FolderGone) {
      Pump(200);
      QDir(QString::fromStdString(Documents())).removeRecursively();
    }
    if (t.trouble == Trouble::DiskFull) {
      struct rlimit small = old;
      small.rlim_cur = 20000;  // a frame or two
      setrlimit(RLIMIT_FSIZE, &small);
    }
    Pump(400);
    Button(IDC_RECORD)->click();
    setrlimit(RLIMIT_FSIZE, &old);
    std::signal(SIGXFSZ, previous);
  });
  ASSERT_EQ(boxes.texts.size(), t.notOpened ? 2u : 1u);
  if (t.notOpened) {
    EXPECT_EQ(boxes.texts[0], "Not Opened");
  }
  EXPECT_EQ(boxes.texts.back().rfind("The video could not be saved as " + RecordingPath() + ": ", 0), 0u)
      << boxes.texts.back();
  EXPECT_NE(boxes.texts.back().find(t.reason), std::string::npos) << boxes.texts.back();
  EXPECT_TRUE(openedFolders.empty());
  if (t.trouble == Trouble::FolderGone) {
    EXPECT_TRUE(Listing().isEmpty()) << Listing().join(", ").toStdString();
  } else {
    EXPECT_EQ(Listing(), QStringList{"Video.avi"});
    std::ifstream in(video, std::ios::binary);
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), "the video recorded last week");
  }

  // Once the trouble is gone, the next recording replaces the old video,
  // which goes to the Trash.
  ::chmod(Documents().c_str(), 0755);
  ::chmod(video.c_str(), 0644);
  boxes.texts.clear();
  InCamera([&] {
    RecordAFrame();
    Button(IDC_RECORD)->click();
  });
  ASSERT_EQ(boxes.texts.size(), 1u);
  EXPECT_EQ(boxes.texts[0].rfind("You video file is ", 0), 0u) << boxes.texts[0];
  EXPECT_EQ(Listing(), QStringList{"Video.avi"});
  cv::VideoCapture recorded(video, cv::CAP_FFMPEG);
  cv::Mat frame;
  EXPECT_TRUE(recorded.read(frame));
  if (t.trouble != Trouble::FolderGone) {
    EXPECT_EQ(ReadBytes(Trash() + "/files/Video.avi"), "the video recorded last week");
  }
}

INSTANTIATE_TEST_SUITE_P(, FailingRecording, ::testing::ValuesIn(kTroubles),
                         [](const auto& info) { return std::string(info.param.what); });

TEST_F(CameraTest, WithoutACameraTheUserIsToldOnceAndNothingChanges) {
  camera().SetCameraOpener([](cv::VideoCapture& capture, const CameraChoice&) { capture.release(); });
  main.SetState(ImageState::Opened(cv::Mat(10, 10, CV_8UC3, cv::Scalar(1, 2, 3)), ""));
  const uchar* data = main.State().Working().data;
  testing_support::MessageBoxRecorder boxes;
  InCamera([&] {
    Pump(300);                 // many ticks without a frame
    Button(IDOK)->click();     // "Take a Picture" without a frame stays open
    Pump(50);
    EXPECT_TRUE(camera().m_hWnd->isVisible());
  });
  EXPECT_EQ(main.State().Working().data, data);
  ASSERT_EQ(boxes.texts.size(), 2u);
  EXPECT_EQ(boxes.texts[0],
            "No picture comes from the camera. Check that it is connected and not in use by another "
            "program, or choose another camera in the list.");
  EXPECT_EQ(boxes.texts[1], "No picture was taken: the camera gives no picture.");
}

// No camera at all, none listed and no capture device: the window says
// that none was found, and "Stop" says nothing was recorded, naming the
// previous video only when there is one (and leaving it where it is).
TEST_F(CameraTest, WhenNoCameraIsFoundTheMessagesSaySo) {
  for (bool previousVideo : {false, true}) {
    SCOPED_TRACE(previousVideo ? "a video recorded before" : "no video before");
    camera().SetCameraSources({});
    camera().SetCameraOpener([](cv::VideoCapture& capture, const CameraChoice&) { capture.release(); });
    const std::string video = RecordingPath();
    if (previousVideo) std::ofstream(video, std::ios::binary) << "the video recorded last week";
    testing_support::MessageBoxRecorder boxes;
    InCamera([&] {
      EXPECT_EQ(qobject_cast<QComboBox*>(camera().GetDlgItem(IDC_CAMERA_LIST)->m_hWnd)->count(), 0);
      Pump(300);  // many ticks without a camera
      Button(IDOK)->click();
      Button(IDC_RECORD)->click();
      Pump(200);
      Button(IDC_RECORD)->click();
    });
    const std::string nothing = "Nothing was recorded, because no camera was found.";
    EXPECT_EQ(boxes.texts, (std::vector<std::string>{
                               "No camera was found. Connect one and open the camera window again.",
                               "No picture was taken: no camera was found.",
                               previousVideo ? nothing + " " + video + " is as it was." : nothing}));
    EXPECT_EQ(QFile::exists(QString::fromStdString(video)), previousVideo);
    if (previousVideo) {
      EXPECT_EQ(ReadBytes(video), "the video recorded last week");
    }
    EXPECT_FALSE(QFile::exists(QString::fromStdString(Trash() + "/files")));
    EXPECT_TRUE(openedFolders.empty());
  }
}

// Without a file manager the report gives the path and claims nothing.
TEST_F(CameraTest, TheReportClaimsAnOpenedFolderOnlyWhenOneOpened) {
  fileManagerStarts = false;
  std::string report;
  InCamera([&] {
    RecordAFrame();
    AcceptNextMessageBox(&report);
    Button(IDC_RECORD)->click();
  });
  EXPECT_EQ(report, "Your video file is " + RecordingPath() + ".");
}

// A recording in which no picture came keeps the previous video.
TEST_F(CameraTest, ARecordingWithoutAFrameKeepsThePreviousVideo) {
  camera().SetCameraOpener([](cv::VideoCapture& capture, const CameraChoice&) { capture.release(); });
  ASSERT_TRUE(QDir().mkpath(home.path() + "/Documents"));
  const std::string video = RecordingPath();
  std::ofstream(video, std::ios::binary) << "the video recorded last week";
  testing_support::MessageBoxRecorder boxes;
  InCamera([&] {
    Button(IDC_RECORD)->click();
    Pump(200);
    Button(IDC_RECORD)->click();
  });
  ASSERT_FALSE(boxes.texts.empty());
  EXPECT_EQ(boxes.texts.back(),
            "Nothing was recorded, because no picture came from the camera. " + video + " is as it was.");
  EXPECT_EQ(ReadBytes(video), "the video recorded last week");
  EXPECT_EQ(QDir(home.path() + "/Documents").entryList(QDir::Files | QDir::Hidden).size(), 1);
  EXPECT_FALSE(QFile::exists(QString::fromStdString(Trash() + "/files"))) << "the previous video was trashed";
  EXPECT_TRUE(openedFolders.empty());
}

// Each recording keeps the one before in the desktop's Trash, where a file
// manager's "Restore" brings it back to the documents folder.
TEST_F(CameraTest, EachRecordingKeepsTheOneBeforeInTheTrash) {
  std::vector<std::string> recorded;
  for (int i = 0; i < 3; ++i) {
    testing_support::MessageBoxRecorder boxes;
    InCamera([&] {
      RecordAFrame();
      Button(IDC_RECORD)->click();
    });
    ASSERT_EQ(boxes.texts.size(), 1u);
    EXPECT_EQ(boxes.texts[0].rfind("You video file is ", 0), 0u) << boxes.texts[0];
    recorded.push_back(ReadBytes(RecordingPath()));
    ASSERT_FALSE(recorded.back().empty());
  }
  EXPECT_TRUE(ReadBytes(RecordingPath()) == recorded[2]);
  EXPECT_EQ(QDir(home.path() + "/Documents").entryList(QDir::Files | QDir::Hidden), QStringList{"Video.avi"});
  // The first two, each once, whatever names the Trash gave them.
  const QDir files(QString::fromStdString(Trash() + "/files"));
  std::vector<std::string> trashed;
  for (const QString& name : files.entryList(QDir::Files | QDir::Hidden)) {
    trashed.push_back(ReadBytes(files.filePath(name).toStdString()));
    const std::string info = ReadBytes(Trash() + "/info/" + name.toStdString() + ".trashinfo");
    const QString path = QString::fromStdString(info).section("Path=", 1).section('\n', 0, 0);
    EXPECT_EQ(QByteArray::fromPercentEncoding(path.toLatin1()).toStdString(), RecordingPath()) << info;
  }
  std::sort(trashed.begin(), trashed.end());
  std::vector<std::string> expected(recorded.begin(), recorded.begin() + 2);
  std::sort(expected.begin(), expected.end());
  EXPECT_TRUE(trashed == expected) << trashed.size() << " files in the Trash";
}

// A data folder that cannot hold a Trash: the new recording replaces the
// previous one as it always did, with the usual report, and leaves nothing
// beside it, nor in the current folder.
TEST_F(CameraTest, WhereNoTrashCanTakeItARecordingStillReplacesThePreviousOne) {
  const std::string notAFolder = home.path().toStdString() + "/data-home";
  std::ofstream(notAFolder) << "a file where the data folder should be";
  setenv("XDG_DATA_HOME", notAFolder.c_str(), 1);
  QTemporaryDir current;
  const QString currentFolder = QDir::currentPath();
  QDir::setCurrent(current.path());
  ASSERT_TRUE(QDir().mkpath(home.path() + "/Documents"));
  std::ofstream(RecordingPath(), std::ios::binary) << "the video recorded last week";
  testing_support::MessageBoxRecorder boxes;
  InCamera([&] {
    RecordAFrame();
    Button(IDC_RECORD)->click();
  });
  QDir::setCurrent(currentFolder);
  ASSERT_EQ(boxes.texts.size(), 1u);
  EXPECT_EQ(boxes.texts[0].rfind("You video file is ", 0), 0u) << boxes.texts[0];
  EXPECT_FALSE(Frames(RecordingPath()).empty());
  EXPECT_EQ(QDir(home.path() + "/Documents").entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
            QStringList{"Video.avi"});
  EXPECT_TRUE(QDir(current.path()).isEmpty()) << "the previous video went to the current folder";
}

// Ticks slower than the frame period (here another timer takes 80 ms of
// every turn of the event loop) still give a video as long as the time it
// recorded.
TEST_F(CameraTest, ARecordingKeepsRealTimeWhenTicksFallBehind) {
  QTimer hog;
  // Interval 0 fires at every turn of the event loop, so ticks come at least about 80 ms apart.
  // One frame per tick would give at most 25 frames in 2000 ms, where 20 a second need 40; the
  // recorder has to repeat frames to keep up.
  hog.setInterval(0);
  QObject::connect(&hog, &QTimer::timeout, [] { ::usleep(80 * 1000); });
  qint64 recordedMs = 0;
  testing_support::MessageBoxRecorder boxes;
  InCamera([&] {
    hog.start();
    QElapsedTimer clock;
    Button(IDC_RECORD)->click();
    clock.start();
    testing_support::WaitUntil([&] { return clock.elapsed() >= 2000; });
    Button(IDC_RECORD)->click();
    recordedMs = clock.elapsed();
    hog.stop();
  });
  cv::VideoCapture video(RecordingPath(), cv::CAP_FFMPEG);
  ASSERT_TRUE(video.isOpened());
  const double frames = video.get(cv::CAP_PROP_FRAME_COUNT);
  const double expected = recordedMs / 50.0;
  // Four frames are 200 ms of tolerance, far less than the 15 or so that would be missing without
  // repeats.
  EXPECT_NEAR(frames, expected, 4.0) << "recorded " << recordedMs << " ms";
}

// `orlena --camera SOURCE`: a source named as a user names it, here a video file.
TEST_F(CameraTest, ACameraSourceNamedByPathIsShown) {
  // Drops the fixture's opener, so the dialog opens the source its own way; the source is still
  // the video path set in SetUp.
  camera().SetCameraOpener(nullptr);
  InCamera([&] {
    ASSERT_TRUE(testing_support::WaitUntil([&] { return !camera().m_matFrame.empty(); }));
    EXPECT_EQ(camera().m_matFrame.size(), AreaSize());
  });
}
