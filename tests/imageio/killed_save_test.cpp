// A save killed in the middle of writing (kill -9, a crash) leaves the photo
// as it was and nothing else behind.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <opencv2/core.hpp>
#include <thread>

#include "imageio/image_io.h"

namespace fs = std::filesystem;

namespace {

// True when process `pid` has a file of `folder` open, named or not: it is
// in the middle of writing one.
bool WritingInto(pid_t pid, const fs::path& folder) {
  std::error_code ec;
  for (const auto& fd : fs::directory_iterator("/proc/" + std::to_string(pid) + "/fd", ec)) {
    const fs::path target = fs::read_symlink(fd.path(), ec);
    if (!ec && target.parent_path() == folder) return true;
  }
  return false;
}

}  // namespace

TEST(KilledSave, LeavesNothingBehind) {
  const fs::path folder = fs::temp_directory_path() / ("killed-save-" + std::to_string(getpid()));
  fs::create_directories(folder);
  const std::string photo = (folder / "big.bmp").string();
  // 6000 x 4000: writing it takes long enough to be caught in the middle.
  cv::Mat image(4000, 6000, CV_8UC3);
  cv::randu(image, 0, 256);
  ASSERT_TRUE(WriteImageAtomically(photo, image, nullptr));
  const auto size = fs::file_size(photo);

  for (int round = 0; round < 3; ++round) {
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
      for (;;) WriteImageAtomically(photo, image, nullptr);
    }
    // The child writes without end, so it is caught in the middle sooner or
    // later; the test's own timeout bounds the wait.
    while (!WritingInto(child, folder)) std::this_thread::yield();
    kill(child, SIGKILL);
    waitpid(child, nullptr, 0);
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(folder)) names.push_back(entry.path().filename().string());
    EXPECT_EQ(names, std::vector<std::string>{"big.bmp"}) << "round " << round;
    EXPECT_EQ(fs::file_size(photo), size);
  }
  fs::remove_all(folder);
}
