// A recording that a kill -9 cut off (made by cut_recording), found, mended
// and kept at the next start; one still being recorded is left alone.
#include <gtest/gtest.h>
#include <fcntl.h>
#include <spawn.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <csignal>
#include <unistd.h>

#include <QDir>
#include <QFileInfo>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <ctime>
#include <fstream>
#include <iterator>
#include <opencv2/videoio.hpp>
#include <random>

#include "camera/avi_repair.h"
#include "camera/recording_file.h"
#include "camera/recording_recovery.h"
#include "tests/support/same_bytes.h"

namespace {

constexpr int kFramesRecorded = 12;

std::string Bytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

void WriteBytes(const std::string& path, const std::string& bytes) {
  std::ofstream(path, std::ios::binary | std::ios::trunc) << bytes;
}

// Runs cut_recording into `path`; true when it ran to its end.
bool RecordAndCut(const std::string& path, int frames = kFramesRecorded) {
  const std::string count = std::to_string(frames);
  char* argv[] = {const_cast<char*>(CUT_RECORDING), const_cast<char*>(path.c_str()), const_cast<char*>(count.c_str()),
                  nullptr};
  pid_t pid;
  if (posix_spawn(&pid, CUT_RECORDING, nullptr, nullptr, argv, environ) != 0) return false;
  int status = 0;
  return waitpid(pid, &status, 0) == pid && WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

// The frames OpenCV's FFmpeg reader decodes, and the count its index gives.
struct Playback {
  int decoded = 0;
  double indexed = 0;
  cv::Size size;
  double fps = 0;
};
Playback Play(const std::string& path) {
  Playback p;
  cv::VideoCapture video(path, cv::CAP_FFMPEG);
  if (!video.isOpened()) return p;
  p.indexed = video.get(cv::CAP_PROP_FRAME_COUNT);
  p.fps = video.get(cv::CAP_PROP_FPS);
  for (cv::Mat frame; video.read(frame); ++p.decoded) p.size = frame.size();
  return p;
}

// RepairCutAvi on a copy of `bytes` in memory; the mended bytes in `out`.
long RepairCopy(const std::string& bytes, std::string* out = nullptr) {
  const int fd = memfd_create("recording", MFD_CLOEXEC);
  if (fd < 0 || ::write(fd, bytes.data(), bytes.size()) != static_cast<ssize_t>(bytes.size())) return -2;
  const long frames = RepairCutAvi(fd, nullptr);
  if (out) {
    struct stat st;
    fstat(fd, &st);
    out->resize(static_cast<std::size_t>(st.st_size));
    if (pread(fd, out->data(), out->size(), 0) != st.st_size) out->clear();
  }
  close(fd);
  return frames;
}

class Recovery : public ::testing::Test {
 protected:
  std::string Documents() const { return dir.path().toStdString(); }
  std::string Recording() const { return Documents() + "/Video.avi"; }
  QStringList Listing() const { return QDir(dir.path()).entryList(QDir::Files | QDir::Hidden, QDir::Name); }
  // A cut recording, as the writer left it (made once for all tests).
  static const std::string& CutBytes() {
    static const std::string bytes = [] {
      QTemporaryDir scratch;
      const std::string path = scratch.path().toStdString() + "/cut.avi";
      return RecordAndCut(path) ? Bytes(path) : std::string();
    }();
    return bytes;
  }
  QTemporaryDir dir;
};

}  // namespace

TEST_F(Recovery, KeepsTheWholeFramesUnderAVisibleNameThatReplacesNothing) {
  const std::string hidden = Documents() + "/.Video.avi.k3Yq9Z.avi";
  ASSERT_TRUE(RecordAndCut(hidden));
  // The time of the last frame names it; a file of that name and Video.avi
  // are there already.
  const time_t lastFrame = 1797417060;  // 2026-12-16 10:31 UTC
  const struct timespec times[2] = {{lastFrame, 0}, {lastFrame, 0}};
  ASSERT_EQ(utimensat(AT_FDCWD, hidden.c_str(), times, 0), 0);
  char when[32];
  struct tm local;
  localtime_r(&lastFrame, &local);
  strftime(when, sizeof when, "%Y-%m-%d %H-%M", &local);
  const std::string taken = Documents() + "/Video (recovered " + when + ").avi";
  WriteBytes(taken, "recovered before");
  WriteBytes(Recording(), "the last video");

  const std::vector<std::string> kept = RecoverCutRecordings(Recording());
  ASSERT_EQ(kept, std::vector<std::string>{Documents() + "/Video (recovered " + when + ") 2.avi"});
  EXPECT_EQ(Bytes(taken), "recovered before");
  EXPECT_EQ(Bytes(Recording()), "the last video");
  EXPECT_EQ(Listing().filter(QRegularExpression("^\\.")), QStringList()) << "a hidden file is left";
  const Playback p = Play(kept[0]);
  EXPECT_GE(p.decoded, kFramesRecorded - 2) << "frames that reached the disk are lost";
  EXPECT_LE(p.decoded, kFramesRecorded);
  EXPECT_EQ(p.indexed, p.decoded) << "the index does not count the frames there are";
  EXPECT_EQ(p.size, cv::Size(640, 480));
  EXPECT_EQ(p.fps, 20.0);
  struct stat st;
  ASSERT_EQ(stat(kept[0].c_str(), &st), 0);
  EXPECT_NE(st.st_mode & 0044, 0u) << "readable like any file of the user's";

  EXPECT_TRUE(RecoverCutRecordings(Recording()).empty()) << "found twice";
}

TEST_F(Recovery, LeavesARecordingInProgressAlone) {
  ASSERT_FALSE(CutBytes().empty());
  const RecordingTemporary temp = CreateLockedTemporary(Recording(), nullptr);
  ASSERT_FALSE(temp.path.empty());
  WriteBytes(temp.path, CutBytes());
  EXPECT_TRUE(RecoverCutRecordings(Recording()).empty());
  EXPECT_TRUE(testing_support::SameBytes(Bytes(temp.path), CutBytes()));
  close(temp.lockFd);  // as when the recording program is killed
  EXPECT_EQ(RecoverCutRecordings(Recording()).size(), 1u);
}

TEST_F(Recovery, RemovesWhatHoldsNoFrameAndIgnoresOtherFiles) {
  const std::string header = CutBytes().substr(0, CutBytes().find("movi") + 4);
  WriteBytes(Documents() + "/.Video.avi.000000.avi", "");
  WriteBytes(Documents() + "/.Video.avi.111111.avi", header);
  for (const char* other : {".Video.avi.1234567.avi", ".Video.avi.12345.avi", ".Other.avi.123456.avi", "x.avi"})
    WriteBytes(Documents() + "/" + other, CutBytes());
  EXPECT_TRUE(RecoverCutRecordings(Recording()).empty());
  EXPECT_EQ(Listing(), QStringList({".Other.avi.123456.avi", ".Video.avi.12345.avi", ".Video.avi.1234567.avi",
                                    "x.avi"}));
}

// Bytes the repair does not know are no recording it can mend, but may still
// be of use: kept as they are under the visible name, and reported.
TEST_F(Recovery, KeepsBytesItDoesNotKnowAsTheyAre) {
  WriteBytes(Documents() + "/.Video.avi.222222.avi", "not a video");
  const std::vector<std::string> kept = RecoverCutRecordings(Recording());
  ASSERT_EQ(kept.size(), 1u);
  EXPECT_EQ(Bytes(kept[0]), "not a video");
  EXPECT_EQ(Listing(), QStringList({QFileInfo(QString::fromStdString(kept[0])).fileName()}));
}

// The repair makes a finished recording's own index and counts: a recording
// the writer finished comes out unchanged, and mending twice changes nothing.
TEST_F(Recovery, TheRepairWritesWhatTheWriterWrites) {
  const std::string path = Documents() + "/finished.avi";
  {
    cv::VideoWriter writer(path, cv::VideoWriter::fourcc('M', 'J', 'P', 'G'), 20.0, cv::Size(64, 48), true);
    for (int i = 0; i < 5; ++i) writer.write(cv::Mat(48, 64, CV_8UC3, cv::Scalar(i * 40, 90, 200)));
  }
  std::string mended;
  EXPECT_EQ(RepairCopy(Bytes(path), &mended), 5);
  EXPECT_TRUE(mended == Bytes(path));
  std::string once, twice;
  ASSERT_GT(RepairCopy(CutBytes(), &once), 0);
  RepairCopy(once, &twice);
  EXPECT_TRUE(once == twice);
}

// Past 1 GB the writer goes on in further RIFF chunks (OpenDML), each with
// an index of its own. Here FFmpeg's muxer, the writer's own, copies a short
// recording over and over until it is killed past 1.1 GB.
TEST_F(Recovery, MendsARecordingPastOneGigabyte) {
  ASSERT_FALSE(CutBytes().empty());
  // Beside the test rather than in /tmp, which may be memory.
  QTemporaryDir big(QDir::currentPath() + "/long-recording-XXXXXX");
  const std::string source = big.path().toStdString() + "/short.avi";
  std::string shortRecording;
  ASSERT_GT(RepairCopy(CutBytes(), &shortRecording), 0);
  WriteBytes(source, shortRecording);
  const std::string cut = big.path().toStdString() + "/long.avi";
  const char* argv[] = {"ffmpeg", "-v", "error", "-stream_loop", "-1", "-i", source.c_str(), "-c", "copy", "-f", "avi",
                        cut.c_str(), nullptr};
  pid_t pid;
  ASSERT_EQ(posix_spawnp(&pid, "ffmpeg", nullptr, nullptr, const_cast<char**>(argv), environ), 0);
  // Until the file is that large, or FFmpeg has stopped by itself; the
  // test's own timeout bounds the wait.
  struct stat st = {};
  bool stopped = false;
  while (!stopped && (stat(cut.c_str(), &st) != 0 || st.st_size < 1100000000)) {
    stopped = waitpid(pid, nullptr, WNOHANG) == pid;
    usleep(20000);
  }
  if (!stopped) {
    kill(pid, SIGKILL);
    waitpid(pid, nullptr, 0);
  }
  ASSERT_GE(st.st_size, 1100000000);

  const int fd = open(cut.c_str(), O_RDWR | O_CLOEXEC);
  const long frames = RepairCutAvi(fd, nullptr);
  close(fd);
  EXPECT_GT(frames, 1100000000 / static_cast<long>(shortRecording.size() / 10));
  // ffprobe: the frames the indexes list, and the frames in the file.
  FILE* probe = popen(("ffprobe -v error -select_streams v:0 -count_packets -show_entries "
                       "stream=nb_frames,nb_read_packets -of csv=p=0 '" + cut + "'").c_str(), "r");
  char line[64] = "";
  ASSERT_TRUE(probe && fgets(line, sizeof line, probe));
  pclose(probe);
  EXPECT_EQ(std::string(line), std::to_string(frames) + "," + std::to_string(frames) + "\n");
}

// Whatever the file holds, the repair stays inside it (the sanitizer build
// reports any read past it): every cut through the header and at steps
// through the frames, and bytes changed at random. Cut later, it keeps no
// fewer frames; it never finds more frames than chunk headers fit.
TEST_F(Recovery, TheRepairTakesAnyBytes) {
  const std::string& cut = CutBytes();
  ASSERT_FALSE(cut.empty());
  long before = -1;
  for (std::size_t length = 0; length <= cut.size(); length += length < 6000 ? 1 : 997) {
    const long frames = RepairCopy(cut.substr(0, length));
    ASSERT_GE(frames, before) << "cut at " << length;
    before = frames;
  }
  EXPECT_EQ(before, RepairCopy(cut));
  std::mt19937 random(1);
  for (int i = 0; i < 300; ++i) {
    std::string bytes = cut.substr(0, 20000);
    for (int j = 0; j < 8; ++j) bytes[random() % bytes.size()] = static_cast<char>(random());
    EXPECT_LE(RepairCopy(bytes), static_cast<long>(bytes.size() / 8));
  }
}
