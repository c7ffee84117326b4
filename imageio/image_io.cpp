#include "imageio/image_io.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <opencv2/imgcodecs.hpp>
#include <vector>

namespace {

void SetError(std::string* error, const std::string& text) {
  if (error) *error = text;
}

std::string SystemError(int code) { return std::strerror(code); }

bool ReadAll(int fd, std::vector<uchar>& bytes, int* code) {
  uchar buffer[1 << 16];
  for (;;) {
    ssize_t n = ::read(fd, buffer, sizeof buffer);
    if (n == 0) return true;
    if (n < 0) {
      if (errno == EINTR) continue;
      *code = errno;
      return false;
    }
    bytes.insert(bytes.end(), buffer, buffer + n);
  }
}

bool WriteAll(int fd, const std::vector<uchar>& bytes, int* code) {
  std::size_t done = 0;
  while (done < bytes.size()) {
    ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
    if (n < 0) {
      if (errno == EINTR) continue;
      *code = errno;
      return false;
    }
    done += static_cast<std::size_t>(n);
  }
  return true;
}

std::string Extension(const std::string& path) {
  std::size_t slash = path.find_last_of('/');
  std::size_t dot = path.find_last_of('.');
  if (dot == std::string::npos || (slash != std::string::npos && dot < slash)) return {};
  return path.substr(dot);
}

}  // namespace

cv::Mat ReadPhoto(const std::string& path, std::string* error) {
  int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) {
    SetError(error, SystemError(errno));
    return {};
  }
  struct stat st;
  if (::fstat(fd, &st) == 0 && S_ISDIR(st.st_mode)) {
    ::close(fd);
    SetError(error, "it is a folder, not a photo");
    return {};
  }
  std::vector<uchar> bytes;
  int code = 0;
  bool ok = ReadAll(fd, bytes, &code);
  ::close(fd);
  if (!ok) {
    SetError(error, SystemError(code));
    return {};
  }
  if (bytes.empty()) {
    SetError(error, "the file is empty");
    return {};
  }
  cv::Mat photo;
  try {
    photo = cv::imdecode(bytes, cv::IMREAD_COLOR);
  } catch (const cv::Exception& e) {
    SetError(error, "the photo cannot be decoded (" + e.msg + ")");
    return {};
  }
  if (photo.empty()) {
    SetError(error, "the file is not a photo that can be read, or it is damaged");
    return {};
  }
  return photo;
}

bool WriteImageAtomically(const std::string& path, const cv::Mat& image, std::string* error) {
  if (image.empty()) {
    SetError(error, "there is no image to write");
    return false;
  }
  std::vector<uchar> encoded;
  const std::string extension = Extension(path);
  try {
    if (extension.empty() || !cv::imencode(extension, image, encoded)) {
      SetError(error, "no image format is known for the file name's extension");
      return false;
    }
  } catch (const cv::Exception&) {
    SetError(error, "no image format is known for the file name's extension \"" + extension + "\"");
    return false;
  }

  // Write through a link to the file it names, so the link stays a link.
  std::string target = path;
  struct stat st;
  if (::lstat(path.c_str(), &st) == 0 && S_ISLNK(st.st_mode)) {
    char resolved[PATH_MAX];
    if (::realpath(path.c_str(), resolved)) target = resolved;
  }
  bool existed = ::stat(target.c_str(), &st) == 0;
  if (existed && S_ISDIR(st.st_mode)) {
    SetError(error, "it is a folder");
    return false;
  }
  std::size_t slash = target.find_last_of('/');
  std::string folder = slash == std::string::npos ? "." : target.substr(0, slash + 1);
  std::string name = slash == std::string::npos ? target : target.substr(slash + 1);
  std::string temp = folder + (slash == std::string::npos ? "/" : "") + "." + name + ".XXXXXX";

  int fd = ::mkostemp(temp.data(), O_CLOEXEC);
  if (fd < 0) {
    SetError(error, SystemError(errno));
    return false;
  }
  // The new file keeps the old one's permissions, or gets the usual ones.
  mode_t mode;
  if (existed) {
    mode = st.st_mode & 07777;
  } else {
    mode_t mask = ::umask(0);
    ::umask(mask);
    mode = 0666 & ~mask;
  }
  int code = 0;
  bool ok = ::fchmod(fd, mode) == 0 || (code = errno, false);
  ok = ok && WriteAll(fd, encoded, &code);
  ok = ok && (::fsync(fd) == 0 || (code = errno, false));
  if (::close(fd) != 0 && ok) {
    code = errno;
    ok = false;
  }
  ok = ok && (::rename(temp.c_str(), target.c_str()) == 0 || (code = errno, false));
  if (!ok) {
    ::unlink(temp.c_str());
    SetError(error, SystemError(code));
    return false;
  }
  return true;
}
