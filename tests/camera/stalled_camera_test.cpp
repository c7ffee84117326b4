// The camera window with a camera that stops answering: a named pipe in
// its place, so that the wait happens where a stalled camera's does, inside
// OpenCV's read, for good. The window says that no picture comes and
// goes on working: its buttons, another camera, Close and the program's end.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QPushButton>
#include <QTemporaryDir>
#include <atomic>
#include <csignal>
#include <fstream>
#include <iterator>
#include <thread>

#include "camera/camera_resource.h"
#include "platform/end_signals.h"
#include "tests/camera/camera_fixture.h"
#include "tests/support/modal.h"

using testing_support::MessageBoxRecorder;
using testing_support::Pump;
using testing_support::WaitUntil;

namespace {

const char kNoPicture[] =
    "No picture comes from the camera. Check that it is connected and not in use by another "
    "program, or choose another camera in the list.";

// A camera at `path` that gives the first `bytes` of `video` and then
// nothing, until the test ends: its writer keeps the pipe open, and the
// reader waits inside its read.
class StallingCamera {
 public:
  StallingCamera(std::string path, const std::string& video, std::size_t bytes) : m_path(std::move(path)) {
    EXPECT_EQ(::mkfifo(m_path.c_str(), 0600), 0);
    std::ifstream in(video, std::ios::binary);
    std::string data(std::istreambuf_iterator<char>(in), {});
    data.resize(std::min(bytes, data.size()));
    m_writer = std::thread([this, data] {
      const int fd = ::open(m_path.c_str(), O_WRONLY);  // waits for the window to open it
      if (fd < 0) return;
      std::size_t written = 0;
      while (written < data.size() && !m_end) {
        const ssize_t n = ::write(fd, data.data() + written, data.size() - written);
        if (n <= 0) break;
        written += static_cast<std::size_t>(n);
      }
      while (!m_end) std::this_thread::sleep_for(std::chrono::milliseconds(10));
      ::close(fd);
    });
  }
  // The reader is let go at last: the pipe ends, and its thread with it.
  ~StallingCamera() {
    m_end = true;
    // A writer still waiting for its reader is let through by one.
    const int fd = ::open(m_path.c_str(), O_RDONLY | O_NONBLOCK);
    m_writer.join();
    if (fd >= 0) ::close(fd);
  }
  const std::string& Path() const { return m_path; }

 private:
  std::string m_path;
  std::atomic<bool> m_end{false};
  std::thread m_writer;
};

class StalledCameraTest : public CameraTest {
 protected:
  QTemporaryDir pipes;
  std::string PipePath(const char* name) const { return pipes.path().toStdString() + "/" + name; }
};

}  // namespace

// A camera that gave pictures and then stopped, its read waiting for good:
// the pictures stop with the message, once; nothing stale is taken as a
// picture; "Record"/"Stop" answer as without a picture; another camera
// shows its picture, and Close closes.
TEST_F(StalledCameraTest, ACameraThatStopsLeavesTheWindowWorking) {
  StallingCamera stopping(PipePath("stopping"), kVideo, 200000);
  camera().SetCameraSources({stopping.Path(), kVideo});
  MessageBoxRecorder boxes;
  InCamera([&] {
    EXPECT_FALSE(camera().m_matFrame.empty()) << "no picture came before the camera stopped";
    ASSERT_TRUE(WaitUntil([&] { return boxes.texts.size() == 1; }, 30000));
    EXPECT_TRUE(camera().CameraOpened()) << "the camera is there, and gives nothing";
    Button(IDOK)->click();
    Button(IDC_RECORD)->click();
    Button(IDC_RECORD)->click();
    ChooseItem(IDC_CAMERA_LIST, 1);
    const cv::Mat stale = camera().m_matFrame;
    EXPECT_TRUE(WaitUntil([&] { return camera().m_matFrame.data != stale.data; }, 30000))
        << "the other camera's picture";
  });
  EXPECT_EQ(boxes.texts, (std::vector<std::string>{kNoPicture, "No picture was taken: the camera gives no picture.",
                                                   "Nothing was recorded, because no picture came from the camera."}));
}

// SIGTERM while the camera is stuck ends the window's loop and the
// program's, as the program's own handler does, and the camera window's
// end does not wait for the camera.
TEST_F(StalledCameraTest, TheProgramEndsOnSigtermWhileTheCameraIsStuck) {
  StallingCamera stopping(PipePath("stopping"), kVideo, 200000);
  camera().SetCameraSources({stopping.Path()});
  bool ended = false;
  CallOnEndSignal([&] {
    ended = true;
    EndEveryEventLoop();
  });
  MessageBoxRecorder boxes;
  testing_support::RunInDialog(main, [&] {
    testing_support::WhenModal(camera(), [&] {
      ASSERT_TRUE(WaitUntil([&] { return boxes.texts.size() == 1; }, 30000));
      ::raise(SIGTERM);
      EXPECT_TRUE(WaitUntil([&] { return ended; }, 30000));
    });
    main.OnCamera();
  });
  CallOnEndSignal(nullptr);
  EXPECT_TRUE(ended);
  EXPECT_EQ(boxes.texts, std::vector<std::string>{kNoPicture});
}
