/*
 * Opens a file that has no directory entry and later links its descriptor to a random free name,
 * so the caller must keep that descriptor open in between.
 */
#include "imageio/unnamed_file.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <random>

#include "imageio/paths.h"

int OpenUnnamedFile(const std::string& folder) {
  return ::open(folder.c_str(), O_TMPFILE | O_RDWR | O_CLOEXEC, 0600);
}

std::string LinkUnnamedFileBeside(int fd, const std::string& target, const std::string& suffix) {
  static const char kLetters[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
  std::random_device seed;
  std::mt19937 random(seed());
  // Both bounds are inclusive: the array holds 62 characters and a terminating zero, so sizeof is
  // 63 and the last index is 61.
  std::uniform_int_distribution<int> letter(0, sizeof kLetters - 2);
  const std::string prefix = HiddenTemporaryPrefix(target);
  const std::string self = "/proc/self/fd/" + std::to_string(fd);
  auto link = [&](const std::string& path) {
    // linkat does not replace an existing file; following the /proc link reaches the open file,
    // not the link itself.
    if (::linkat(AT_FDCWD, self.c_str(), AT_FDCWD, path.c_str(), AT_SYMLINK_FOLLOW) == 0) return true;
    // Without /proc, the descriptor itself, which takes a privilege
    // (CAP_DAC_READ_SEARCH) users lack.
    return errno == ENOENT && ::linkat(fd, "", AT_FDCWD, path.c_str(), AT_EMPTY_PATH) == 0;
  };
  for (int attempt = 0; attempt < 100; ++attempt) {
    std::string path = prefix;
    for (int i = 0; i < 6; ++i) path += kLetters[letter(random)];
    path += suffix;
    if (link(path)) return path;
    if (errno != EEXIST) break;
  }
  return {};
}
