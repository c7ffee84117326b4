#include "camera/recording_file.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstring>
#include <fstream>

#include "imageio/image_io.h"
#include "imageio/paths.h"
#include "imageio/unnamed_file.h"
#include "platform/desktop.h"
#include "platform/trash.h"

namespace {

const char kCutShort[] = "the file was cut short (is the disk full?)";

uint32_t LittleEndian32(const unsigned char* b) {
  return static_cast<uint32_t>(b[0]) | (static_cast<uint32_t>(b[1]) << 8) |
         (static_cast<uint32_t>(b[2]) << 16) | (static_cast<uint32_t>(b[3]) << 24);
}

}  // namespace

bool IsCompleteAvi(const std::string& path, std::string* error) {
  auto fail = [&](const std::string& why) {
    if (error) *error = why;
    return false;
  };
  struct stat st;
  if (::stat(path.c_str(), &st) != 0) return fail(std::strerror(errno));
  const uint64_t size = static_cast<uint64_t>(st.st_size);
  std::ifstream in(path, std::ios::binary);
  if (!in) return fail("it cannot be read back");
  // "RIFF" size "AVI ", then for large files further "RIFF" size "AVIX".
  uint64_t at = 0;
  for (int chunk = 0; at < size; ++chunk) {
    unsigned char header[12];
    in.seekg(static_cast<std::streamoff>(at));
    if (at + sizeof header > size || !in.read(reinterpret_cast<char*>(header), sizeof header))
      return fail(kCutShort);
    const char* form = chunk == 0 ? "AVI " : "AVIX";
    if (std::memcmp(header, "RIFF", 4) != 0 || std::memcmp(header + 8, form, 4) != 0)
      return fail(kCutShort);
    const uint64_t length = LittleEndian32(header + 4);
    at += 8 + length + (length & 1);
  }
  if (at != size || size == 0) return fail(kCutShort);
  return true;
}

RecordingTemporary CreateLockedTemporary(const std::string& target, std::string* error) {
  // Locked while still unnamed, so that no one ever sees it unlocked.
  int fd = OpenUnnamedFile(FolderOf(target));
  if (fd >= 0) {
    ::flock(fd, LOCK_EX);
    const std::string path = LinkUnnamedFileBeside(fd, target, ".avi");
    if (!path.empty()) return {path, fd};
    ::close(fd);
  }
  // A file system without unnamed files: locked right after it is made. In
  // that moment another start may take the empty file for a cut recording
  // and remove it; then another name.
  for (int attempt = 0; attempt < 10; ++attempt) {
    const std::string path = CreateTemporaryBeside(target, ".avi", error);
    if (path.empty()) return {};
    fd = ::open(path.c_str(), O_RDWR | O_CLOEXEC);
    struct stat opened, named;
    if (fd >= 0 && ::flock(fd, LOCK_EX | LOCK_NB) == 0 && ::fstat(fd, &opened) == 0 &&
        ::lstat(path.c_str(), &named) == 0 && opened.st_dev == named.st_dev && opened.st_ino == named.st_ino)
      return {path, fd};
    if (fd >= 0) ::close(fd);
  }
  if (error) *error = "no temporary file could be kept for the recording";
  return {};
}

bool PutRecordingInPlace(const std::string& temp, const std::string& target, std::string* error) {
  std::string trashed;
  const bool placed = ReplaceWithTemporary(temp, target, error, [&](const std::string& replaced) {
    struct stat st;
    if (::lstat(replaced.c_str(), &st) == 0 && S_ISREG(st.st_mode)) trashed = MoveToTrash(replaced);
  });
  if (!placed && !trashed.empty()) RestoreFromTrash(trashed, target);
  return placed;
}

std::string GetDocumentsFolder() { return DocumentsFolder(); }

std::string RecordingPath(bool createFolder) {
  const std::string folder = DocumentsFolder(createFolder);
  // No documents folder yet: nothing was ever recorded there.
  if (folder.empty() && !createFolder) return {};
  return folder + "/Video.avi";
}
